/*
 * Turns a graph snapshot into file bytes or a printed page. gifBytes reduces the image to an 8-bit
 * palette and streams it through giflib into a QByteArray, using appendToBuffer as the write
 * callback. saveByExtension picks GIF or a Qt image writer from the suffix, encodes fully in
 * memory, and only then hands the bytes to AtomicFile::write. printPage places the snapshot with
 * printedGraphRect and sets the caption and a four-column, three-row summary grid under it.
 * detailsLines flattens that same grid for saveDetails.
 */
#include "GraphImage.h"

#include "AtomicFile.h"
#include "DiveDescription.h"
#include "Rounding.h"

#include <QBuffer>
#include <QFileInfo>
#include <QFontMetrics>
#include <QPaintDevice>
#include <QPainter>

#include <gif_lib.h>

namespace GraphImage {
namespace {

// giflib's output callback: UserData is the QByteArray given to EGifOpen, and returning count
// reports every byte as written.
int appendToBuffer(GifFileType *gif, const GifByteType *bytes, int count)
{
    static_cast<QByteArray *>(gif->UserData)->append(reinterpret_cast<const char *>(bytes), count);
    return count;
}

} // namespace

QByteArray gifBytes(const QImage &image)
{
    // Mapping to at most 256 palette entries; the ThresholdDither and AvoidDither flags ask Qt not
    // to scatter dots while choosing entries.
    const QImage indexed =
        image.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither | Qt::AvoidDither);
    QByteArray out;
    int error = 0;
    GifFileType *gif = EGifOpen(&out, appendToBuffer, &error);
    if (!gif)
        return {};
    // A GIF colour map has a power-of-two size of at least 2 entries.
    const QList<QRgb> table = indexed.colorTable();
    // A 5-entry table gives 8, and a 1-entry or empty table still gives 2; slots past the table
    // are filled black below.
    int mapSize = 2;
    while (mapSize < table.size())
        mapSize *= 2;
    ColorMapObject *map = GifMakeMapObject(mapSize, nullptr);
    for (int i = 0; i < mapSize; ++i) {
        const QRgb c = i < table.size() ? table[i] : qRgb(0, 0, 0);
        map->Colors[i] = {GifByteType(qRed(c)), GifByteType(qGreen(c)), GifByteType(qBlue(c))};
    }
    // Screen and image share the picture's size; the image has no local map and is not interlaced,
    // so the global map is used.
    bool ok = EGifPutScreenDesc(gif, indexed.width(), indexed.height(), 8, 0, map) == GIF_OK &&
              EGifPutImageDesc(gif, 0, 0, indexed.width(), indexed.height(), false, nullptr) == GIF_OK;
    // Rows go out top to bottom, and the loop stops at the first failed row. The const_cast is
    // needed because EGifPutLine takes a non-const pointer.
    for (int y = 0; ok && y < indexed.height(); ++y)
        ok =
            EGifPutLine(gif, const_cast<GifPixelType *>(indexed.constScanLine(y)), indexed.width()) == GIF_OK;
    GifFreeMapObject(map);
    // The file is closed even after a failed write. Any failure returns an empty array, which
    // saveByExtension reports as a conversion failure.
    if (EGifCloseFile(gif, &error) != GIF_OK || !ok)
        return {};
    return out;
}

bool saveByExtension(const QImage &image, const QString &path, QString *error)
{
    if (error)
        error->clear();
    // The suffix is lower-cased, so "Dive.PNG" saves as PNG, while "jpeg" is not one of the
    // recognised suffixes.
    const QString ext = QFileInfo(path).suffix().toLower();
    QByteArray data;
    if (ext == QLatin1String("gif")) {
        data = gifBytes(image);
    } else {
        const char *format = ext == QLatin1String("bmp")   ? "BMP"
                             : ext == QLatin1String("jpg") ? "JPEG"
                             : ext == QLatin1String("png") ? "PNG"
                                                           : nullptr;
        // An unknown suffix returns with error already cleared, which lets callers tell
        // "unsupported" apart from a failed write.
        if (!format)
            return false;
        QBuffer buffer(&data);
        buffer.open(QIODevice::WriteOnly);
        if (!image.save(&buffer, format))
            data.clear();
    }
    if (data.isEmpty()) {
        if (error)
            *error = path + QStringLiteral(": the image cannot be converted");
        return false;
    }
    return AtomicFile::write(path, data, error);
}

QString suggestedFileName(const QString &diveFile)
{
    // For "ABCDEFGH_Reef.x.dlf", cutting at the first dot gives "ABCDEFGH_Reef"; it is 13
    // characters long with '_' at index 8, so the result is "Reef".
    QString name = QFileInfo(diveFile).fileName();
    const qsizetype dot = name.indexOf(u'.');
    if (dot >= 0)
        name.truncate(dot);
    // A nine-character name with '_' at index 8 stays whole, because removing the prefix would
    // leave nothing.
    if (name.size() > 9 && name[8] == u'_')
        name.remove(0, 9);
    return name;
}

QRect printedGraphRect(int pageWidth, int logicalDpiX, int th, QSize snapshot)
{
    // The margin is 150/180 of the logical DPI; at 600 dpi that is 500 device pixels.
    const int m = int(roundHalfEven(logicalDpiX * 150.0 / 180.0));
    const int top = 4 * th;
    const int right = pageWidth - m;
    // The bottom is right scaled by the snapshot's aspect ratio: right 4500 with a 900×600
    // snapshot gives 3000. A zero-width snapshot collapses the rectangle onto the top.
    const int bottom =
        snapshot.width() > 0 ? int(roundHalfEven(double(right) / snapshot.width() * snapshot.height())) : top;
    return QRect(QPoint(m, top), QPoint(right, bottom));
}

void printPage(QPainter &painter, const QImage &snapshot, const QString &caption, const SummaryCells &cells)
{
    QPaintDevice *device = painter.device();
    // The metrics are built for the device, so the line height is measured at printer resolution
    // rather than screen resolution.
    const QFontMetrics fm(painter.font(), device);
    const int th = fm.height(); // the height of a line of text, as the canvas measures "X"
    const QRect r = printedGraphRect(device->width(), device->logicalDpiX(), th, snapshot.size());
    // Width and height are computed as right−left and bottom−top, so the picture spans exactly
    // from the margin to right.
    painter.drawImage(QRect(r.left(), r.top(), r.right() - r.left(), r.bottom() - r.top()), snapshot);
    // The grid starts 1/20 of the picture width in, with columns a quarter width apart. The
    // caption sits one line above the first row, which is two lines below the picture.
    const int x0 = r.left() + (r.right() - r.left()) / 20;
    const int y0 = r.bottom() + 2 * th;
    const int c = (r.right() - r.left()) / 4;
    // Texts stand with their top at the given point.
    auto text = [&](int x, int y, const QString &s) {
        // drawText positions by the baseline; adding the ascent puts the text's top at y.
        painter.drawText(x, y + fm.ascent(), s);
    };
    text(x0, y0 - th, caption);
    // cells is indexed [column][row]: four columns of three rows each.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 3; ++j)
            text(x0 + c * i, y0 + j * th, cells[std::size_t(i)][std::size_t(j)]);
}

QStringList detailsLines(const SummaryCells &cells)
{
    QStringList lines;
    // Reading is row by row across all four columns, and empty cells are skipped, so there may be
    // fewer than twelve lines.
    for (std::size_t row = 0; row < 3; ++row)
        for (std::size_t column = 0; column < 4; ++column)
            if (!cells[column][row].isEmpty())
                lines << cells[column][row];
    return lines;
}

bool saveDetails(const QString &path, const QStringList &lines, QString *error)
{
    // The same text file as a dive's notes.
    return DiveDescription::writeSideFile(path, lines, error);
}

} // namespace GraphImage
