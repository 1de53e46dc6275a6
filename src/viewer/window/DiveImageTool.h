#pragma once

#include "SummaryGrid.h"

#include <QImage>
#include <QObject>
#include <QString>

class QPrinter;
class TFDive;

// The graph of a dive window as an image: copied, saved, printed; and the summary grid as text.
class DiveImageTool : public QObject
{
public:
    explicit DiveImageTool(TFDive *window);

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
    QString exportFolder() const;
    SummaryCells cells() const;

    TFDive *m_window;
    QString m_exportFolder; // where the last image was saved
};
