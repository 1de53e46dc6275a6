#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

#include "SummaryGrid.h"

class QPainter;

// The dive window's graph as a picture: saved by file extension, printed with the summary below.
namespace GraphImage {

// Saves by the extension, compared without regard to case: .bmp, .jpg, .gif, .png. Any other
// extension saves nothing and returns false with error empty; a failed write gives the reason.
bool saveByExtension(const QImage &image, const QString &path, QString *error = nullptr);

// The image as a GIF file (giflib): up to 256 colours.
QByteArray gifBytes(const QImage &image);

// The file name offered for a dive: without folder and extension, and without an eight-character
// prefix and its "_".
QString suggestedFileName(const QString &diveFile);

// The page of a printed graph: the picture across the page between margins of 150/180 inch, then
// the caption and the summary grid below it. Text sizes come from the painter's own device.
void printPage(QPainter &painter, const QImage &snapshot, const QString &caption, const SummaryCells &cells);

// The picture's place on a page of the given width and resolution, with a text height th.
QRect printedGraphRect(int pageWidth, int logicalDpiX, int th, QSize snapshot);

// The non-empty cells row by row, one line each.
QStringList detailsLines(const SummaryCells &cells);
// Replaces a details file by the lines (8-bit text, CR LF).
bool saveDetails(const QString &path, const QStringList &lines, QString *error = nullptr);

} // namespace GraphImage
