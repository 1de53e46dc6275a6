#pragma once

#include "DiveRecord.h"

#include <QFont>
#include <QLine>
#include <QLocale>
#include <QPolygon>
#include <QRect>
#include <QString>

#include <vector>

class QPainter;
class QPaintDevice;

// One paper log-book page: heading, rules, the profile pictogram with the dive's figures and gases,
// the description and ruled note lines down to the bottom margin, in the device's pixels.
struct LogBookPageInput
{
    const TSWDive *dive = nullptr;
    QString sideText; // the notes file's lines joined with line breaks; empty without one
};

struct LogBookText
{
    QPoint at; // top left
    QString text;
    bool bold = false;
};

struct LogBookLayout
{
    QFont font;
    std::vector<LogBookText> texts;
    std::vector<QLine> lines; // pen width 1: the two rules and the note lines
    QPolygon pictogram;
    int pictogramPen = 1;
    QString description;
    QRect descriptionRect; // wrapped when taller than one line
    bool wrapped = false;
};

LogBookLayout layoutLogBookPage(const LogBookPageInput &input, QPaintDevice &device,
                                const QLocale &locale = QLocale::system());
void DrawLogBookPage(QPainter &painter, const LogBookLayout &layout);

// The gases of the page, one a line: sample 1's, then each one switched to.
QStringList logBookGases(const TSWDive &dive, const QLocale &locale = QLocale::system());
