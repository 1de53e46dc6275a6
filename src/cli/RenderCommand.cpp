/*
 * Adds the render subcommand, which draws a dive's profile graph into a PNG file without showing a
 * window. render starts from a 1000x600 size, zoom 0 and the stored layer settings, and lets
 * --size, --zoom and --layers override them. It then loads the dive and fills a GraphInput with
 * the layers, zoom, file name, that dive's bookmarks and a 12-pixel Arial font. PaintProfileGraph
 * paints that input onto a white image.
 */
#include "Commands.h"

#include "Bookmarks.h"
#include "DiveLoader.h"
#include "DiveView.h"
#include "LoadErrorText.h"
#include "ProfileGraph.h"

#include <QImage>
#include <QPainter>
#include <QRegularExpression>

namespace Cli {
namespace {

const QString kUsage =
    QStringLiteral("usage: nrdlm-cli render FILE OUT.png [--size WxH] [--zoom N] [--layers LIST]");

// Layers by index or by name, comma separated; "none" turns every layer off.
bool parseLayers(const QString &list, TDrawLayerDetailsArray &layers)
{
    // Every layer is cleared first, so the list replaces the stored selection instead of adding to
    // it; a list of only commas leaves all layers off.
    for (auto &layer : layers)
        layer.Selected = false;
    if (list == QLatin1String("none"))
        return true;
    for (const QString &item : list.split(u',', Qt::SkipEmptyParts)) {
        bool isNumber = false;
        int index = item.trimmed().toInt(&isNumber);
        if (!isNumber) {
            index = -1;
            // Names match case-insensitively against layerName; if several matched, the last would
            // win.
            for (int i = 0; i < kLayerCount; ++i) {
                if (layerName(i).compare(item.trimmed(), Qt::CaseInsensitive) == 0)
                    index = i;
            }
        }
        // One bad item rejects the whole list; layers already switched stay in the caller's array,
        // but render then stops with a usage error.
        if (index < 0 || index >= kLayerCount)
            return false;
        layers[index].Selected = true;
    }
    return true;
}

int render(const QStringList &arguments)
{
    QStringList positional;
    QSize size(1000, 600);
    int zoom = 0;
    TDrawLayerDetailsArray layers = defaultLayers();
    ReadLayerSettings(layers);
    for (int i = 0; i < arguments.size(); ++i) {
        const QString &a = arguments[i];
        // An option at the end with no value falls through to the "--" branch and is a usage
        // error.
        const bool hasValue = i + 1 < arguments.size();
        if (a == QLatin1String("--size") && hasValue) {
            const auto match =
                QRegularExpression(QStringLiteral("^(\\d{2,5})x(\\d{2,5})$")).match(arguments[++i]);
            if (!match.hasMatch())
                return fail(ExitUsage, QStringLiteral("--size takes WIDTHxHEIGHT, for example 1600x900"));
            size = QSize(match.captured(1).toInt(), match.captured(2).toInt());
            // The pattern allows up to 99999, so each side is capped here at 20000.
            if (size.width() > 20000 || size.height() > 20000)
                return fail(ExitUsage, QStringLiteral("--size: at most 20000 pixels each way"));
        } else if (a == QLatin1String("--zoom") && hasValue) {
            bool ok = false;
            zoom = arguments[++i].toInt(&ok);
            if (!ok || zoom < 0 || zoom > 6)
                return fail(ExitUsage, QStringLiteral("--zoom takes 0 to 6"));
        } else if (a == QLatin1String("--layers") && hasValue) {
            if (!parseLayers(arguments[++i], layers))
                return fail(ExitUsage,
                            QStringLiteral("--layers takes layer numbers 0-16 or names, comma separated"));
        } else if (a.startsWith(QLatin1String("--"))) {
            return fail(ExitUsage, kUsage);
        } else {
            positional << a;
        }
    }
    if (positional.size() != 2)
        return fail(ExitUsage, kUsage);

    DiveLoadResult loaded;
    if (!LoadDiveRecord(positional[0], loaded))
        return fail(ExitFailure,
                    positional[0] + QStringLiteral(": ") + LoadErrorText(loaded.LoadError).section(u'|', 1));

    const double factor = zoomFactor(zoom);
    // The image is the requested size times zoomFactor, rounded: 1000x600 at a factor of 1.5 would
    // give 1500x900.
    const QSize full(qRound(size.width() * factor), qRound(size.height() * factor));
    GraphInput in = graphInputFor(loaded, layers);
    in.ZoomLevel = zoom;
    in.DiveFile = positional[0];
    QString error;
    // Bookmarks are reloaded from storage before they are filtered to this dive; a failure to
    // reload stops the render.
    if (!ReloadBookmarks(&error))
        return fail(ExitFailure, error);
    in.BookMarks = bookmarksOfDive(Bookmarks(), positional[0]);
    in.font = QFont(QStringLiteral("Arial"));
    in.font.setPixelSize(12);
    QImage image(full, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        // The painter is scoped to this block so its painting ends before the image is saved.
        QPainter painter(&image);
        PaintProfileGraph(painter, full, in);
    }
    if (!image.save(positional[1], "PNG"))
        return fail(ExitFailure, positional[1] + QStringLiteral(": cannot write the image"));
    return ExitOk;
}

} // namespace

Command renderCommand()
{
    Command command{QStringLiteral("render"),
                    QStringLiteral("FILE OUT.png [--size WxH] [--zoom N] [--layers LIST]"),
                    QStringLiteral("Draw a dive's profile graph into a PNG image."), render};
    command.gui = true;
    return command;
}

} // namespace Cli
