/*
 * Lays out and draws the log book page of one dive. layoutLogBookPage measures with the device's
 * font metrics and records the texts, rule lines, pictogram polyline and description in device
 * coordinates inside a LogBookLayout. DrawLogBookPage then paints that layout, so the layout
 * should be measured against the device it is drawn on. The gas list, temperature range and
 * maximum deco time come only from the inner samples, which skip the first and last device
 * samples.
 */
#include "LogBookPage.h"

#include "DayNumber.h"
#include "DiveDescription.h"
#include "GasMix.h"
#include "LocaleFormats.h"
#include "Rounding.h"
#include "SummaryGrid.h"

#include <QFontMetrics>
#include <QPaintDevice>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// This is the smallest change in the O2 or N2 fraction between neighbouring samples that counts as
// a gas switch.
constexpr double kGasChange = 0.01;

// The samples between the first and the last device sample.
template<typename F> void forInnerSamples(const TSWDive &dive, F f)
{
    // Indices 0, 1 and SegCount - 1 are skipped: 10 segments with SegCount 10 visit indices 2 to
    // 8.
    const int last = std::min<int>(dive.Info.SegCount - 2, int(dive.Segment.size()) - 1);
    for (int i = 2; i <= last; ++i)
        f(dive.Segment[std::size_t(i)]);
}

QString temperatureText(const TSWDive &dive, const QLocale &locale)
{
    std::optional<float> low, high;
    forInnerSamples(dive, [&](const TDiveSeg &s) {
        low = std::min(low.value_or(s.WaterTemp), s.WaterTemp);
        high = std::max(high.value_or(s.WaterTemp), s.WaterTemp);
    });
    // With no inner samples the temperature text stays empty, and the layout then leaves it out.
    if (!low)
        return QString();
    const bool fahrenheit = dive.Info.Temp_Imperial == 1;
    const auto convert = [&](float t) {
        // Both conversions take tenths of a degree: 215 gives 21.5 C or 70.7 F.
        return fahrenheit ? t / 50.0 * 9 + 32 : t * 0.1;
    };
    return locale.toString(convert(*low), 'f', 1) + QStringLiteral(" to ") +
           locale.toString(convert(*high), 'f', 1) +
           (fahrenheit ? QStringLiteral(" F") : QStringLiteral(" C")) + QChar(0x00B0);
}

} // namespace

// The first entry is segment 1's mix. After that, an inner sample whose O2 or N2 fraction differs
// from the previous sample's by more than 0.01 adds its mix name, so going back to an earlier gas
// lists it again. With fewer than two segments the list is empty.
QStringList logBookGases(const TSWDive &dive, const QLocale &locale)
{
    QStringList gases;
    if (dive.Segment.size() < 2)
        return gases;
    gases << GasMixName(dive.Segment[1], locale);
    const int last = std::min<int>(dive.Info.SegCount - 2, int(dive.Segment.size()) - 1);
    for (int i = 2; i <= last; ++i) {
        const SegmentGas now = SegmentMix(dive.Segment[std::size_t(i)]);
        const SegmentGas before = SegmentMix(dive.Segment[std::size_t(i - 1)]);
        if (std::abs(now.FO2 - before.FO2) > kGasChange || std::abs(now.FN2 - before.FN2) > kGasChange)
            gases << GasMixName(dive.Segment[std::size_t(i)], locale);
    }
    return gases;
}

LogBookLayout layoutLogBookPage(const LogBookPageInput &input, QPaintDevice &device, const QLocale &locale)
{
    const TDiveData &info = input.dive->Info;
    LogBookLayout page;
    page.font = QFont(QStringLiteral("Arial"), 12);
    QFont bold = page.font;
    bold.setBold(true);
    const QFontMetrics fm(page.font, &device);
    const QFontMetrics fmBold(bold, &device);
    const int th = fm.height();
    // The margin scales with the logical DPI, so 300 dpi gives 250 device units.
    const int m = int(roundHalfEven(device.logicalDpiX() * 150.0 / 180.0));
    const QRect r(QPoint(m, 4 * th), QPoint(device.width() - m, device.height() - 8 * th));
    const int y0 = 6 * th;
    // j is a quarter of the ruled width, and both the pictogram and the text columns sit on
    // multiples of it.
    const int j = (r.right() - m) / 4;
    const int left = m + j / 2;
    const int top = y0 + 10 * th;
    const int bottom = top + j;
    const int surfaceEnd = 4 * j;
    const int hh = th / 2;
    const int h15 = int(roundHalfEven(th * 1.5));
    const auto text = [&](int x, int y, const QString &t) {
        page.texts.push_back({QPoint(x, y), t});
    };

    const QString dive = QStringLiteral("Dive #");
    text(m, y0, dive);
    // The bold number follows the label's bold width times 1.2. The date then follows the number
    // after a gap as wide as the label in the regular font.
    const int numberX = m + int(roundHalfEven(fmBold.horizontalAdvance(dive) * 1.2));
    const QString number = QString::number(info.DiveNumber);
    page.texts.push_back({QPoint(numberX, y0), number, true});
    const QDateTime start = DayNumber::toDateTime(info.DiveStartTime);
    text(numberX + fmBold.horizontalAdvance(number) + fm.horizontalAdvance(dive), y0,
         locale.toString(start.date(), LocaleFormats::longDateFormat(locale)) + u' ' +
             locale.toString(start.time(), LocaleFormats::longTimeFormat(locale)));

    page.lines.emplace_back(m, y0 + 4 * th, r.right(), y0 + 4 * th);
    page.lines.emplace_back(m, y0 + 6 * th, r.right(), y0 + 6 * th);
    page.pictogramPen = th / 3;
    // The points go in polyline order: across one j at the top, down, across the bottom, up again,
    // then along the top to surfaceEnd.
    page.pictogram << QPoint(left, top) << QPoint(left + j, top) << QPoint(left + j, bottom)
                   << QPoint(left + 2 * j, bottom) << QPoint(left + 2 * j, top) << QPoint(surfaceEnd, top);

    text(left, top - h15, QStringLiteral("Surf int: ") + surfaceIntervalText(info.SurfInt));
    text(left + 2 * j, top - h15,
         QStringLiteral("Runtime: ") + QString::number(info.DiveTime) + QStringLiteral(" mins."));
    text(left + j, bottom + hh,
         QStringLiteral("Depth: ") + locale.toString(double(info.MaxDepth), 'f', 1) +
             (info.Units_Imperial == 1 ? QStringLiteral(" ft.") : QStringLiteral(" m.")));
    const QStringList gases = logBookGases(*input.dive, locale);
    for (int k = 0; k < gases.size(); ++k)
        text(left + j + hh, top + hh + k * th, gases[k]);
    int maxDeco = 0;
    // The maximum is the largest TTS among the inner samples, and 0 when there are none.
    forInnerSamples(*input.dive, [&](const TDiveSeg &s) { maxDeco = std::max(maxDeco, int(s.TTS)); });
    text(left + 2 * j + hh, top + th,
         QStringLiteral("Max deco: ") + QString::number(maxDeco) + QStringLiteral(" mins."));
    text(left + 2 * j + hh, top + 3 * th,
         QStringLiteral("CNS: ") + QString::number(info.CNSStart) + QStringLiteral(" to ") +
             QString::number(info.CNSEnd) + QStringLiteral(" %"));
    const QString temperature = temperatureText(*input.dive, locale);
    if (!temperature.isEmpty())
        text(left + 2 * j + hh, top + 5 * th, temperature);

    int y = bottom + 3 * th;
    const int width = r.right() - m;
    const QString header = DiveDescription::headerText(info.Description);
    // The notes file's text takes precedence over the description's header.
    page.description = input.sideText.isEmpty() ? header : input.sideText;
    if (!page.description.isEmpty()) {
        // Text that fits takes one line and advances two text heights. Longer text is word-wrapped
        // in a rectangle reaching to the page bottom, and y advances by its measured height.
        if (fm.horizontalAdvance(page.description) < width) {
            page.descriptionRect = QRect(m, y, width, th);
            y += 2 * th;
        } else {
            const QRect area(QPoint(m, y), QPoint(r.right(), device.height()));
            page.descriptionRect = fm.boundingRect(area, Qt::TextWordWrap, page.description);
            page.wrapped = true;
            y += page.descriptionRect.height();
        }
    }
    // The check comes before the step, so the last ruled line can lie up to two text heights below
    // r.bottom().
    while (y < r.bottom()) {
        y += 2 * th;
        page.lines.emplace_back(m, y, r.right(), y);
    }
    return page;
}

void DrawLogBookPage(QPainter &painter, const LogBookLayout &layout)
{
    // Saving and restoring leaves the caller's pen and font as they were.
    painter.save();
    QFont bold = layout.font;
    bold.setBold(true);
    for (const LogBookText &t : layout.texts) {
        painter.setFont(t.bold ? bold : layout.font);
        // Layout points mark the top of the text, so the ascent is added to reach the baseline
        // that drawText expects.
        painter.drawText(QPoint(t.at.x(), t.at.y() + painter.fontMetrics().ascent()), t.text);
    }
    painter.setFont(layout.font);
    if (!layout.description.isEmpty()) {
        if (layout.wrapped)
            painter.drawText(layout.descriptionRect, Qt::TextWordWrap, layout.description);
        else
            painter.drawText(QPoint(layout.descriptionRect.left(),
                                    layout.descriptionRect.top() + painter.fontMetrics().ascent()),
                             layout.description);
    }
    // A pen equal to the painter's current one is never handed to the paint engine: on a PDF's first
    // page the default pen would then stay unstated and the lines come out as hairlines. Going through
    // another pen states it on every page alike.
    painter.setPen(Qt::NoPen);
    painter.setPen(QPen(Qt::black, 1));
    for (const QLine &line : layout.lines)
        painter.drawLine(line);
    // The pictogram pen is never thinner than 1.
    painter.setPen(QPen(Qt::black, std::max(1, layout.pictogramPen)));
    painter.drawPolyline(layout.pictogram);
    painter.restore();
}
