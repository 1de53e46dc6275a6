#include "BookmarkEdit.h"

#include "Rounding.h"

#include <algorithm>

namespace BookmarkEdit {
namespace {
QString minutesSeconds(int seconds)
{
    return QStringLiteral("%1:%2")
        .arg(seconds / 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}
} // namespace

int newMarkSeconds(int diveTime, int x, int scrollPosition, int range, int xrspare)
{
    const int width = range - xrspare - 60;
    if (width <= 0)
        return 0;
    const auto secs = roundHalfEven(diveTime * 60.0 * (x + scrollPosition - 25) / width);
    // Left of the first sample is the start of the dive, not a time before it.
    return int(std::max<std::int64_t>(0, secs / 5 * 5));
}

int stepSeconds(int seconds, int step, bool up)
{
    return std::max(0, up ? seconds + step : seconds - step);
}

QString timeText(int seconds)
{
    return u' ' + minutesSeconds(seconds);
}

QString deleteCaption(int seconds, const QString &comment)
{
    return minutesSeconds(seconds) + QStringLiteral("  ") + comment;
}

} // namespace BookmarkEdit
