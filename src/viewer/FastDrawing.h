#pragma once

#include <QColor>
#include <QImage>
#include <QLine>
#include <QPoint>
#include <QRect>

#include <functional>
#include <vector>

class QPainter;

// Drawing calls that give the pixels of plain Qt calls at less cost, for the profile graph's many
// lines and bars.

// Room for drawing a wide polyline's hairline once and sweeping it from there, kept clear between
// uses: one serves all the polylines of a paint.
struct PolylineScratch
{
    QImage hairline;              // of the device's size
    std::vector<int> top, bottom; // by column, the rows the hairline may have set
};

// Draws a polyline in the painter's pen colour. A pen of width 2 is drawn as the sweep of a 2 x 2
// pixel square (four hairlines): the same pixels a wide pen covers on a straight run, without the
// cost of stroking thousands of joints. With scratch room, a polyline well inside a plainly painted
// image has its hairline stroked once, and the square swept over that.
void drawPolylineFast(QPainter &painter, const QPoint *points, int count, PolylineScratch *scratch = nullptr);
// The same for separate lines.
void drawLinesFast(QPainter &painter, const QLine *lines, int count);
// Draws short lines as drawLinesFast would. Many lines that are copies of a few shapes (the sea
// surface's wave) are drawn once each on a scratch image and copied from there, all at once: each
// line costs the stroker a setup, four times over for a wide pen.
void drawShortLinesFast(QPainter &painter, const std::vector<QLine> &lines);
// Whether the painter draws through Qt's raster engine with no more than an integer offset, without
// antialiasing, opacity or another composition mode: the pixels of its drawing calls are then known
// well enough to draw the same picture through cheaper calls.
bool paintsPlainly(QPainter &painter);
// Draws the image at each of the places as drawImage calls would; one whose pixels are all opaque or
// clear is copied straight onto a plainly painted image, within the painter's clip region, a call for
// every row being costly for the thin strips drawn here.
void drawCopies(QPainter &painter, const QImage &image, const std::vector<QPoint> &places);
// Draws at each of the places in turn what draw(painter, place) draws. A drawing that leaves no pixel
// depending on what lies under it (opaque text on its own background, say) is drawn once and copied
// to the places where it lies well inside a plainly painted image: shaping a text costs much, every
// time. draw takes the painter's state as the drawing's and must leave it as it found it.
void drawRepeated(QPainter &painter, const std::vector<QPoint> &places,
                  const std::function<void(QPainter &, QPoint)> &draw);
// Draws grid lines as separate drawLine calls would: all across at the same x, or all down at the
// same y. They are copies of one another, and stroking a dashed line (on an opaque background: the
// line in the background brush, then the dashes) costs much per pixel; the first is stroked into a
// strip and the rest are copies of it. visible: the part of the painter's clip that matters.
void drawGridLines(QPainter &painter, const std::vector<QLine> &lines, const QRect &visible);

// A bar two pixels wide ending at x, in one of four shades: the ascent and descent rates.
struct RateBar
{
    int x, top, bottom, level;
};
// Draws the bars as fillRect(x - 1, top, 2, bottom - top + 1, shades[level]) calls in their order
// would. visible: the part of the painter's clip that matters.
void drawRateBars(QPainter &painter, const std::vector<RateBar> &bars, const QColor *shades,
                  const QRect &visible);
