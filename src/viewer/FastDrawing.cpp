#include "FastDrawing.h"

#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QRegion>

#include <algorithm>
#include <cmath>
#include <optional>
#include <span>

namespace {

// Draws with a hairline of the pen's colour four times, shifted over a 2 x 2 square.
template<class Draw> void sweepTwoPixels(QPainter &painter, Draw draw)
{
    const QPen pen = painter.pen();
    QPen hairline = pen;
    hairline.setWidth(0);
    hairline.setCosmetic(true);
    painter.setPen(hairline);
    const QTransform saved = painter.transform();
    for (const QPoint offset : {QPoint(-1, -1), QPoint(0, -1), QPoint(-1, 0), QPoint(0, 0)}) {
        painter.setTransform(QTransform::fromTranslate(offset.x(), offset.y()) * saved);
        draw();
    }
    painter.setTransform(saved);
    painter.setPen(pen);
}

bool sweepable(const QPen &pen)
{
    return pen.widthF() == 2 && pen.style() == Qt::SolidLine;
}

bool sweepOnce(QPainter &painter, const QPoint *points, int count, PolylineScratch &scratch);

} // namespace

void drawPolylineFast(QPainter &painter, const QPoint *points, int count, PolylineScratch *scratch)
{
    if (!sweepable(painter.pen())) {
        painter.drawPolyline(points, count);
        return;
    }
    if (scratch && sweepOnce(painter, points, count, *scratch))
        return;
    // Qt turns integer points into real ones on every call; the four strokes share one copy.
    const std::vector<QPointF> real(points, points + count);
    sweepTwoPixels(painter, [&] { painter.drawPolyline(real.data(), count); });
}

void drawLinesFast(QPainter &painter, const QLine *lines, int count)
{
    if (!sweepable(painter.pen()))
        painter.drawLines(lines, count);
    else
        sweepTwoPixels(painter, [&] { painter.drawLines(lines, count); });
}

bool paintsPlainly(QPainter &painter)
{
    const QPaintEngine *engine = painter.paintEngine();
    if (!engine || engine->type() != QPaintEngine::Raster || !engine->paintDevice())
        return false;
    const QTransform t = painter.deviceTransform();
    return t.type() <= QTransform::TxTranslate && t.dx() == std::trunc(t.dx()) &&
           t.dy() == std::trunc(t.dy()) && !painter.renderHints().testFlag(QPainter::Antialiasing) &&
           painter.opacity() == 1 && painter.compositionMode() == QPainter::CompositionMode_SourceOver;
}

namespace {

// Where the painter's origin lies on its device; whole pixels on a plainly painted one.
QPoint deviceOffset(QPainter &painter)
{
    const QTransform t = painter.deviceTransform();
    return {int(t.dx()), int(t.dy())};
}

// The painter's device when opaque pixels can be copied onto it as they are: a raster image of a
// format that keeps them unchanged, painted plainly.
const QImage *imageDevice(QPainter &painter)
{
    if (!paintsPlainly(painter) || painter.paintEngine()->paintDevice()->devType() != QInternal::Image)
        return nullptr;
    const auto *image = static_cast<const QImage *>(painter.paintEngine()->paintDevice());
    if (image->format() != QImage::Format_RGB32 && image->format() != QImage::Format_ARGB32_Premultiplied)
        return nullptr;
    return image;
}

// The device, when lines of the painter's pen can be copied onto it, and its offset.
const QImage *copyTarget(QPainter &painter, QPoint &offset, qreal widestPen = 1)
{
    const QPen pen = painter.pen();
    if (pen.widthF() > widestPen || !pen.brush().isOpaque() ||
        (painter.backgroundMode() == Qt::OpaqueMode && !painter.background().isOpaque()))
        return nullptr;
    const QImage *image = imageDevice(painter);
    offset = deviceOffset(painter);
    return image;
}

// Where the painter may draw on its device, in the device's pixels.
QRegion deviceClip(QPainter &painter, const QImage &device, QPoint offset)
{
    QRegion clip(device.rect());
    if (painter.hasClipping())
        clip &= painter.clipRegion().translated(offset);
    const QRegion system = painter.paintEngine()->systemClip();
    if (!system.isEmpty())
        clip &= system;
    return clip;
}

// Whether every pixel of the image is either opaque or fully transparent.
bool opaqueOrClear(const QImage &image)
{
    for (int y = 0; y < image.height(); ++y) {
        const auto *row = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(row[x]) != 0 && qAlpha(row[x]) != 255)
                return false;
        }
    }
    return true;
}

// Widens the rows [top, bottom] of columns left..right to those of the columns up to two away, up to
// two columns past either end; a column without rows has top noRows and bottom -1.
void spreadTwoColumns(std::vector<int> &top, std::vector<int> &bottom, int left, int right, int noRows)
{
    // The columns' own rows, read two columns ahead of those written.
    int t[5] = {noRows, noRows, noRows, noRows, noRows};
    int b[5] = {-1, -1, -1, -1, -1};
    for (int x = left - 2; x <= right + 2; ++x) {
        const bool own = x + 2 <= right;
        t[4] = own ? top[std::size_t(x + 2)] : noRows;
        b[4] = own ? bottom[std::size_t(x + 2)] : -1;
        top[std::size_t(x)] = std::min({t[0], t[1], t[2], t[3], t[4]});
        bottom[std::size_t(x)] = std::max({b[0], b[1], b[2], b[3], b[4]});
        std::copy(t + 1, t + 5, t);
        std::copy(b + 1, b + 5, b);
    }
}

// The hairline's pixels (in the scratch image) swept over the 2 x 2 square, as the four shifted
// strokes of sweepTwoPixels would set them. The stroker cuts a line where it leaves the device, and a
// shifted stroke would be cut elsewhere: only polylines that stay well inside are drawn this way.
bool sweepOnce(QPainter &painter, const QPoint *points, int count, PolylineScratch &scratch)
{
    QPoint offset;
    const QImage *device = copyTarget(painter, offset, 2);
    if (!device || count <= 0 || painter.pen().brush().style() != Qt::SolidPattern)
        return false;
    constexpr int kMargin = 3; // beyond the reach of a cap, a filled-in corner and the sweep
    const QRect inside = device->rect().adjusted(kMargin, kMargin, -kMargin, -kMargin);
    int left = inside.right(), right = inside.left();
    for (const QPoint &p : std::span(points, std::size_t(count))) {
        const QPoint at = p + offset;
        if (!inside.contains(at))
            return false;
        left = std::min(left, at.x());
        right = std::max(right, at.x());
    }
    if (scratch.hairline.size() != device->size()) {
        scratch.hairline = QImage(device->size(), QImage::Format_ARGB32_Premultiplied);
        scratch.hairline.fill(0);
        scratch.top.assign(std::size_t(device->width()), 0);
        scratch.bottom.assign(std::size_t(device->width()), 0);
    }
    if (scratch.hairline.isNull()) // no memory for it
        return false;
    QImage &hairline = scratch.hairline;
    {
        QPainter p(&hairline);
        QPen pen = painter.pen();
        pen.setWidth(0);
        pen.setCosmetic(true);
        p.setPen(pen);
        // A rectangular clip sends the stroker down its path for plain images.
        p.setClipRect(hairline.rect());
        p.setTransform(QTransform::fromTranslate(offset.x(), offset.y()));
        p.drawPolyline(points, count);
    }
    // The rows of each column a segment (two pixels more every way) may have set: first the rows of
    // the segments within each column, then spread two columns either way.
    auto &top = scratch.top, &bottom = scratch.bottom;
    for (int x = left - 3; x <= right + 3; ++x) {
        top[std::size_t(x)] = device->height();
        bottom[std::size_t(x)] = -1;
    }
    for (int k = 0; k < count; ++k) {
        const QPoint a = points[k] + offset;
        const QPoint b = points[k + 1 < count ? k + 1 : k] + offset;
        const int low = std::min(a.y(), b.y()) - 2, high = std::max(a.y(), b.y()) + 2;
        for (int x = std::min(a.x(), b.x()); x <= std::max(a.x(), b.x()); ++x) {
            top[std::size_t(x)] = std::min(top[std::size_t(x)], low);
            bottom[std::size_t(x)] = std::max(bottom[std::size_t(x)], high);
        }
    }
    spreadTwoColumns(top, bottom, left, right, device->height());
    const QRgb color = painter.pen().color().rgba();
    auto *bits = const_cast<uchar *>(device->constBits());
    const qsizetype stride = device->bytesPerLine();
    const qsizetype hairStride = hairline.bytesPerLine() / qsizetype(sizeof(QRgb));
    auto *hair = reinterpret_cast<QRgb *>(hairline.bits());
    // A pixel is set when the hairline set it or its neighbour to the right, below, or both.
    for (const QRect &part : deviceClip(painter, *device, offset)) {
        for (int x = std::max(part.left(), left - 3); x <= std::min(part.right(), right + 2); ++x) {
            const int from = std::max(
                part.top(), std::min(scratch.top[std::size_t(x)], scratch.top[std::size_t(x + 1)]) - 1);
            const int to = std::min(
                part.bottom(), std::max(scratch.bottom[std::size_t(x)], scratch.bottom[std::size_t(x + 1)]));
            // Each row's pair of pixels is read once, for the row itself and the one above it.
            const QRgb *here = hair + from * hairStride + x;
            QRgb pair = here[0] | here[1];
            for (int y = from; y <= to; ++y) {
                here += hairStride;
                const QRgb below = here[0] | here[1];
                if (pair | below)
                    reinterpret_cast<QRgb *>(bits + y * stride)[x] = color;
                pair = below;
            }
        }
    }
    // Cleared again for the next polyline.
    for (int x = left - 2; x <= right + 2; ++x) {
        for (int y = scratch.top[std::size_t(x)]; y <= scratch.bottom[std::size_t(x)]; ++y)
            hair[y * hairStride + x] = 0;
    }
    return true;
}

} // namespace

void drawCopies(QPainter &painter, const QImage &image, const std::vector<QPoint> &places)
{
    const QImage *device = imageDevice(painter);
    if (!device || image.format() != QImage::Format_ARGB32_Premultiplied || !opaqueOrClear(image)) {
        for (const QPoint &at : places)
            painter.drawImage(at, image);
        return;
    }
    // The opaque pixels replace the device's and the clear ones leave them, as drawing the image over
    // them does; the device is written where the painter's own drawing goes.
    const QPoint offset = deviceOffset(painter);
    const QRegion clip = deviceClip(painter, *device, offset);
    auto *bits = const_cast<uchar *>(device->constBits());
    const qsizetype stride = device->bytesPerLine();
    for (const QPoint &at : places) {
        const QRect target(at + offset, image.size());
        for (const QRect &part : clip) {
            const QRect r = part & target;
            for (int y = r.top(); y <= r.bottom(); ++y) {
                const auto *from =
                    reinterpret_cast<const QRgb *>(image.constScanLine(y - target.top())) - target.left();
                auto *to = reinterpret_cast<QRgb *>(bits + y * stride);
                for (int x = r.left(); x <= r.right(); ++x) {
                    if (qAlpha(from[x]) != 0)
                        to[x] = from[x];
                }
            }
        }
    }
}

namespace {

// What a drawing at one place leaves: its pixels as an opaque-or-clear image, and where that image
// lies from the place.
struct Repeated
{
    QImage image;
    QPoint topLeft;
};

// The drawing made once over white and once over black, on scratch images like the device: it is a
// copy's only when every pixel it touched came out the same over both.
std::optional<Repeated> drawnOnce(QPainter &painter, const QImage &device,
                                  const std::function<void(QPainter &, QPoint)> &draw)
{
    // Brush patterns are aligned with the device, so a pattern's pixels depend on the place.
    if (painter.brush().style() > Qt::SolidPattern || painter.background().style() > Qt::SolidPattern)
        return std::nullopt;
    constexpr int kRoom = 64; // as far as a drawing copied may reach from its place
    const QPoint place(kRoom, kRoom);
    QImage over[2];
    for (int k = 0; k < 2; ++k) {
        over[k] = QImage(2 * kRoom + 1, 2 * kRoom + 1, device.format());
        // Fonts take their size in pixels from the painter's device (a widget's screen, say), not
        // from the image it paints on.
        over[k].setDotsPerMeterX(qRound(painter.device()->logicalDpiX() / 0.0254));
        over[k].setDotsPerMeterY(qRound(painter.device()->logicalDpiY() / 0.0254));
        over[k].fill(k == 0 ? Qt::white : Qt::black);
        QPainter p(&over[k]);
        p.setRenderHints(painter.renderHints());
        p.setPen(painter.pen());
        p.setBrush(painter.brush());
        p.setFont(painter.font());
        p.setBackground(painter.background());
        p.setBackgroundMode(painter.backgroundMode());
        p.setLayoutDirection(painter.layoutDirection());
        draw(p, place);
    }
    const QRgb white = over[0].pixel(0, 0), black = over[1].pixel(0, 0);
    QRect touched;
    for (int y = 0; y < over[0].height(); ++y) {
        const auto *a = reinterpret_cast<const QRgb *>(over[0].constScanLine(y));
        const auto *b = reinterpret_cast<const QRgb *>(over[1].constScanLine(y));
        for (int x = 0; x < over[0].width(); ++x) {
            if (a[x] == white && b[x] == black)
                continue;
            if (a[x] != b[x] || qAlpha(a[x]) != 255)
                return std::nullopt;
            touched |= QRect(x, y, 1, 1);
        }
    }
    // A drawing reaching the scratch's edge may have been cut by it.
    if (touched.isEmpty() || !over[0].rect().adjusted(1, 1, -1, -1).contains(touched))
        return std::nullopt;
    Repeated result{QImage(touched.size(), QImage::Format_ARGB32_Premultiplied), touched.topLeft() - place};
    for (int y = 0; y < touched.height(); ++y) {
        const auto *a = reinterpret_cast<const QRgb *>(over[0].constScanLine(touched.top() + y));
        const auto *b = reinterpret_cast<const QRgb *>(over[1].constScanLine(touched.top() + y));
        auto *to = reinterpret_cast<QRgb *>(result.image.scanLine(y));
        for (int x = 0; x < touched.width(); ++x) {
            const int from = touched.left() + x;
            to[x] = a[from] == white && b[from] == black ? 0 : a[from];
        }
    }
    return result;
}

} // namespace

void drawRepeated(QPainter &painter, const std::vector<QPoint> &places,
                  const std::function<void(QPainter &, QPoint)> &draw)
{
    const QImage *device = imageDevice(painter);
    const std::optional<Repeated> once =
        device && places.size() > 1 ? drawnOnce(painter, *device, draw) : std::nullopt;
    if (!once) {
        for (const QPoint &place : places)
            draw(painter, place);
        return;
    }
    // Where the painter's own drawing would be cut at the device's edge, a copy may differ; those
    // places are drawn, in their turn.
    const QPoint offset = deviceOffset(painter);
    const QRect inside = device->rect().adjusted(2, 2, -2, -2).translated(-offset);
    std::vector<QPoint> copies;
    for (const QPoint &place : places) {
        const QPoint at = place + once->topLeft;
        if (inside.contains(QRect(at, once->image.size()))) {
            copies.push_back(at);
            continue;
        }
        drawCopies(painter, once->image, copies);
        copies.clear();
        draw(painter, place);
    }
    drawCopies(painter, once->image, copies);
}

void drawGridLines(QPainter &painter, const std::vector<QLine> &lines, const QRect &visible)
{
    QPoint offset;
    const bool across = !lines.empty() && std::all_of(lines.begin(), lines.end(), [&](const QLine &l) {
        return l.y1() == l.y2() && l.x1() == lines[0].x1() && l.x2() == lines[0].x2() && l.x1() < l.x2();
    });
    const bool down = !lines.empty() && std::all_of(lines.begin(), lines.end(), [&](const QLine &l) {
        return l.x1() == l.x2() && l.y1() == lines[0].y1() && l.y2() == lines[0].y2() && l.y1() < l.y2();
    });
    if (lines.size() < 2 || !(across || down) || !copyTarget(painter, offset)) {
        painter.drawLines(lines.data(), int(lines.size()));
        return;
    }
    // The stroker starts the dashes where the line enters the device, so the strip has the device's
    // coordinates along the line, up to just past the visible part.
    const QPoint shift = across ? QPoint(0, -lines[0].y1()) : QPoint(-lines[0].x1(), 0);
    const int length =
        std::max(1, (across ? visible.right() + offset.x() : visible.bottom() + offset.y()) + 3);
    QImage strip(across ? QSize(length, 1) : QSize(1, length), QImage::Format_ARGB32_Premultiplied);
    strip.fill(Qt::transparent);
    {
        QPainter p(&strip);
        p.setRenderHints(painter.renderHints());
        p.setPen(painter.pen());
        p.setBackground(painter.background());
        p.setBackgroundMode(painter.backgroundMode());
        p.translate(across ? QPoint(offset.x(), 0) + shift : QPoint(0, offset.y()) + shift);
        p.drawLine(lines[0]);
    }
    std::vector<QPoint> places;
    for (const QLine &line : lines) {
        // The strip's pixel 0 lies on the device's first pixel along the line.
        places.push_back(across ? QPoint(-offset.x(), line.y1()) : QPoint(line.x1(), -offset.y()));
    }
    drawCopies(painter, strip, places);
}

namespace {

// Where a short line's pixels may lie, around its bounding box: the sweep of a wide pen reaches a
// pixel up and to the left.
constexpr int kStampMargin = 3;
// Lines longer than this either way are drawn as they are.
constexpr int kStampReach = 8;

// The pixels drawLinesFast sets for a line from (0, 0) to each of the offsets, and the value it sets
// them to, found by drawing each once on a scratch image.
struct Stamps
{
    std::vector<std::vector<QPoint>> pixels;
    QRgb value = 0;
};

Stamps stamps(QPainter &painter, const std::vector<QPoint> &shapes)
{
    const int cell = 2 * (kStampReach + kStampMargin) + 1;
    const QPoint origin(kStampReach + kStampMargin, kStampReach + kStampMargin);
    QImage scratch(cell * int(shapes.size()), cell, QImage::Format_ARGB32_Premultiplied);
    scratch.fill(Qt::transparent);
    std::vector<QLine> lines;
    for (std::size_t k = 0; k < shapes.size(); ++k) {
        const QPoint from = origin + QPoint(cell * int(k), 0);
        lines.emplace_back(from, from + shapes[k]);
    }
    {
        QPainter p(&scratch);
        p.setRenderHints(painter.renderHints());
        p.setPen(painter.pen());
        drawLinesFast(p, lines.data(), int(lines.size()));
    }
    Stamps result;
    result.pixels.resize(shapes.size());
    for (std::size_t k = 0; k < shapes.size(); ++k) {
        for (int y = 0; y < cell; ++y) {
            const auto *row = reinterpret_cast<const QRgb *>(scratch.constScanLine(y));
            for (int x = 0; x < cell; ++x) {
                if (qAlpha(row[cell * int(k) + x]) == 0)
                    continue;
                result.pixels[k].push_back(QPoint(x, y) - origin);
                result.value = row[cell * int(k) + x];
            }
        }
    }
    return result;
}

} // namespace

void drawShortLinesFast(QPainter &painter, const std::vector<QLine> &lines)
{
    QPoint offset;
    const QImage *device = copyTarget(painter, offset, 2);
    if (!device || lines.size() < 16) {
        drawLinesFast(painter, lines.data(), int(lines.size()));
        return;
    }
    // Where the stroker cuts a line at the device's edge, its pixels may differ from a copy's.
    const QRect inside = QRect(QPoint(1, 1), device->size() - QSize(2, 2)).translated(-offset);
    std::vector<QLine> asTheyAre;
    std::vector<QPoint> shapes;
    std::vector<std::pair<QPoint, std::size_t>> copies; // where, which shape
    for (const QLine &line : lines) {
        const QPoint shape = line.p2() - line.p1();
        const QRect box = QRect(line.p1(), line.p2())
                              .normalized()
                              .adjusted(-kStampMargin, -kStampMargin, kStampMargin, kStampMargin);
        // A line of no length draws a pixel or nothing, depending on the painter's earlier state.
        if (shape.isNull() || std::abs(shape.x()) > kStampReach || std::abs(shape.y()) > kStampReach ||
            !inside.contains(box)) {
            asTheyAre.push_back(line);
            continue;
        }
        const auto known = std::find(shapes.begin(), shapes.end(), shape);
        copies.emplace_back(line.p1(), std::size_t(known - shapes.begin()));
        if (known == shapes.end())
            shapes.push_back(shape);
    }
    if (!copies.empty()) {
        const Stamps drawn = stamps(painter, shapes);
        QRect bounds;
        for (const auto &[at, shape] : copies) {
            for (const QPoint &pixel : drawn.pixels[shape])
                bounds |= QRect(at + pixel, QSize(1, 1));
        }
        // One opaque colour throughout, so the lines may be put down in any order.
        QImage strip(bounds.size(), QImage::Format_ARGB32_Premultiplied);
        strip.fill(Qt::transparent);
        auto *bits = reinterpret_cast<QRgb *>(strip.bits());
        const qsizetype stride = strip.bytesPerLine() / qsizetype(sizeof(QRgb));
        for (const auto &[at, shape] : copies) {
            for (const QPoint &pixel : drawn.pixels[shape]) {
                const QPoint p = at + pixel - bounds.topLeft();
                bits[p.y() * stride + p.x()] = drawn.value;
            }
        }
        painter.drawImage(bounds.topLeft(), strip);
    }
    drawLinesFast(painter, asTheyAre.data(), int(asTheyAre.size()));
}

void drawRateBars(QPainter &painter, const std::vector<RateBar> &bars, const QColor *shades,
                  const QRect &visible)
{
    const bool opaque = std::all_of(shades, shades + 4, [](const QColor &c) { return c.alpha() == 255; });
    const QImage *device = imageDevice(painter);
    if (!device || !opaque) {
        for (const RateBar &bar : bars)
            painter.fillRect(bar.x - 1, bar.top, 2, bar.bottom - bar.top + 1, shades[bar.level]);
        return;
    }
    // The bars set straight on the image in their order, later ones over earlier ones: a filled
    // rectangle costs a call for every pixel row, and the bars are two pixels wide.
    const QPoint offset = deviceOffset(painter);
    const QRegion clip = deviceClip(painter, *device, offset) & visible.translated(offset);
    auto *bits = const_cast<uchar *>(device->constBits());
    const qsizetype stride = device->bytesPerLine();
    for (const RateBar &bar : bars) {
        const QRect box = QRect(bar.x - 1, bar.top, 2, bar.bottom - bar.top + 1).translated(offset);
        const QRgb value = shades[bar.level].rgba();
        for (const QRect &part : clip) {
            const QRect r = box & part;
            for (int y = r.top(); y <= r.bottom(); ++y) {
                auto *row = reinterpret_cast<QRgb *>(bits + y * stride);
                for (int x = r.left(); x <= r.right(); ++x)
                    row[x] = value;
            }
        }
    }
}
