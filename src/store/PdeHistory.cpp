/*
 * Builds the PDE upload-history rows from the DiveStates read out of PDE_data.ini, with the last
 * entry in the file first. It also sets or clears a dive's exclusion by finding and loading the
 * dive's file and then writing the state through PdeData.
 */
#include "PdeHistory.h"

#include "DayNumber.h"
#include "DiveLoader.h"
#include "Folders.h"

namespace PdeHistory {
namespace {

QString dateSentText(const QString &stored, const QLocale &locale)
{
    bool ok = false;
    // The stored date is a day number and may have a fraction. Text that is not a number is shown
    // exactly as stored.
    const double day = stored.toDouble(&ok);
    if (!ok)
        return stored;
    const QDate date = DayNumber::toDateTime(day).date();
    // Built as: short day name, two spaces, short month name, the day of the month padded to two
    // digits, a comma, and the year.
    return locale.dayName(date.dayOfWeek(), QLocale::ShortFormat) + QStringLiteral("  ") +
           locale.monthName(date.month(), QLocale::ShortFormat) + u' ' +
           QStringLiteral("%1, %2").arg(date.day(), 2, 10, QLatin1Char('0')).arg(date.year());
}

} // namespace

QList<Row> Rows(const PdeData::DiveStates &states, const QLocale &locale)
{
    QList<Row> rows;
    for (qsizetype i = states.keys.size() - 1; i >= 0; --i) {
        Row row;
        row.key = states.keys[i];
        row.state = states.states[i];
        row.status = PdeData::submitStateName(row.state);
        // Unknown states and the two survey states all show the pending image.
        row.image = row.state == ssSubmitComplete                              ? 2
                    : row.state == ssSubmitError || row.state == ssDoNotSubmit ? 3
                                                                               : 1;
        const QString &date = states.dates[i];
        // Only completed dives show a date. A stored value of one character, such as "0", shows
        // the dash placeholder.
        row.dateSent = row.state == ssSubmitComplete && date.size() > 1 ? dateSentText(date, locale)
                                                                        : QStringLiteral("    -    ");
        // Rows are reversed, but position keeps the entry's 1-based place in the file.
        row.position = int(i) + 1;
        rows << row;
    }
    return rows;
}

bool SetExcluded(const QString &key, bool excluded)
{
    const QString file = PdeData::FindDiveFile(key);
    if (file.isEmpty())
        return false;
    DiveLoadResult dive;
    if (!LoadDiveRecord(Folders::current().storeFolder + file, dive))
        return false;
    // FindDiveFile matches by a prefix that ignores case, so the state is written under the key
    // built from the loaded record rather than under the key passed in.
    return PdeData::SetDiveState(PdeData::diveKeyFromRecord(dive.dive.Info),
                                 excluded ? ssDoNotSubmit : ssSurveyStart);
}

} // namespace PdeHistory
