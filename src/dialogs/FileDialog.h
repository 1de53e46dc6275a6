#pragma once

#include <QFileDialog>
#include <QPoint>
#include <QString>
#include <QWidget>

#include <optional>

// Every save and open dialog the program shows goes through here, placed relative to a window. Tests give the
// next answer in advance, so no dialog blocks them; the request is remembered.
class FileDialog
{
public:
    struct Request
    {
        QString title;
        QString folder;
        QString filter; // ";;" between the filters
        QString fileName;
        QPoint position;
        int selectedFilter = 1;     // from 1, the filter shown first
        QString defaultSuffix = {}; // added to a name typed without one
        bool qtDialog = false;      // Qt's own dialog, never the desktop's
    };
    struct Answer
    {
        QString file;
        int filterIndex = 1; // from 1, in the filter's order
    };

    // Nothing when the user cancels. shownFolder, when given, receives the folder the dialog showed
    // last, also when the user cancels.
    static std::optional<Answer> save(QWidget *parent, const Request &request,
                                      QString *shownFolder = nullptr);
    // An existing file to read.
    static std::optional<Answer> open(QWidget *parent, const Request &request);

    static void setNextAnswer(const std::optional<Answer> &answer); // nothing: the user cancels
    static Request lastRequest();

private:
    static std::optional<Answer> show(QWidget *parent, const Request &request, QFileDialog::AcceptMode mode,
                                      QString *shownFolder);

    static std::optional<std::optional<Answer>> s_nextAnswer;
    static Request s_lastRequest;
};
