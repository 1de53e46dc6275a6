#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

// What a dive window is opened with.
struct DiveViewRequest
{
    int Tag = 0;          // the dive number
    QString Caption;      // "Dive " + number, then ": " + alias when the dive has one
    int MasterIndex = -1; // the dive's line in the dive list
    QString DiveFile;     // store folder + name + .nrdive
    bool load = false;    // the file exists, so the window loads it
};

// The open dive windows of the dive list, found again by dive number and file. The window itself is
// made by the opener the program installs; without one, nothing opens.
class DiveWindows
{
public:
    using Opener = std::function<QWidget *(const DiveViewRequest &request)>;

    void setOpener(Opener opener) { m_opener = std::move(opener); }

    // An open window whose Tag is the number and whose DiveFile contains the name.
    QWidget *findOpen(int tag, const QString &name) const;
    // Creates and registers a new window (not yet shown); nullptr without an opener.
    QWidget *open(const DiveViewRequest &request);
    // An open window is restored to normal size and shown, otherwise a new one is opened and shown.
    QWidget *view(const DiveViewRequest &request, const QString &name);
    static void bringToFront(QWidget *window);

    int masterIndexOf(const QWidget *window) const;
    void setMasterIndex(const QWidget *window, int index);
    QList<QWidget *> openWindows() const;

private:
    struct Entry
    {
        QPointer<QWidget> window;
        int Tag = 0;
        QString DiveFile;
        int MasterIndex = -1;
    };
    void prune() const;

    Opener m_opener;
    mutable QList<Entry> m_entries;
};
