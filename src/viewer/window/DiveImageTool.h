#pragma once

#include "FileDialog.h"
#include "SummaryGrid.h"

#include <QImage>
#include <QObject>
#include <QString>

class DiveWindowHost;
class QPrinter;
class TFDive;

// The graph of a dive window as an image: copied, saved, printed; and the summary grid as text.
class DiveImageTool : public QObject
{
public:
    DiveImageTool(TFDive *window, DiveWindowHost *host);

    // The graph with the information box, as the window shows them.
    QImage snapshot() const;
    void copy() const;
    void saveImageAs();
    bool saveImageTo(const QString &path, QString *error = nullptr) const;
    void print();
    void printTo(QPrinter &printer) const;
    void saveDetailsAs();
    bool saveDetailsTo(const QString &path, QString *error = nullptr) const;

private:
    // The file name and place both saves share.
    FileDialog::Request saveRequest(FileDialog::Request request) const;
    SummaryCells cells() const;

    TFDive *m_window;
    DiveWindowHost *m_host; // holds the program's one export folder
};
