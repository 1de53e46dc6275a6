/*
 * Builds the dive listing from the store's file names. Names are optionally sorted by the date
 * embedded in each name and optionally reversed; demonstration dives are then dropped, display
 * texts shortened and aliases from the serial map applied. Date keys count days from kDayZero and
 * are parsed leniently, so every name gets a key. Other functions map a listed name back to its
 * dive number and step to neighbouring dives with wrap-around.
 */
#include "DiveList.h"

#include "DiveFileName.h"
#include "IniFile.h"
#include "SerialMap.h"
#include "Settings.h"
#include "SettingsKeys.h"
#include "StoreFiles.h"

#include <QHash>

#include <algorithm>
#include <array>
#include <numeric>

namespace {

// After the 8-character serial, "_", the 3-digit number and "_", the date starts at index 13.
constexpr qsizetype kDatePartStart = 13;
constexpr qsizetype kDatePartLength = 20;
constexpr qsizetype kMaxAliasLength = 999;
const QDate kDayZero(1899, 12, 30);

using MonthNames = std::array<QString, 12>;

MonthNames shortMonthNames(const QLocale &locale)
{
    MonthNames names;
    for (int m = 1; m <= 12; ++m)
        names[m - 1] = locale.monthName(m, QLocale::ShortFormat);
    return names;
}

std::optional<int> number(QStringView text)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok ? std::optional(value) : std::nullopt;
}

// Empty text is replaced so that front() has a character. A name found in no month list falls back
// on its first letter: "a" gives April and "j" gives June, whichever month was meant.
int monthOf(QString text, const MonthNames &names, int fallback)
{
    if (text.isEmpty())
        text = QStringLiteral("xxxx");
    for (int m = 0; m < 12; ++m) {
        if (QString::compare(text, names[m], Qt::CaseInsensitive) == 0)
            return m + 1;
    }
    // Names written under another language still land in a plausible month.
    switch (text.toLower().front().unicode()) {
    case u'a':
        return 4;
    case u'd':
        return 12;
    case u'f':
        return 2;
    case u'j':
        return 6;
    case u'm':
        return 3;
    case u'n':
        return 11;
    case u'o':
        return 10;
    case u's':
        return 9;
    default:
        return fallback;
    }
}

// The month is the text after the first three characters, with the first dash and the four
// characters after it removed. Day 31 in a 30-day month becomes 30. February is capped at 29, and
// at 28 in years not divisible by 4. Year 1900 passes that test but has no 29th, so the fallback
// clamps it to 28. A year that cannot be parsed takes today's.
int dateKeyWith(QStringView d, const MonthNames &names, QDate today)
{
    const int day = number(d.left(2)).value_or(today.day());
    const int year = number(d.right(4)).value_or(today.year());
    QString month = d.mid(3).toString();
    const qsizetype dash = month.indexOf(u'-');
    if (dash >= 0)
        month.remove(dash, 5);
    const int m = monthOf(month, names, today.month());

    int clamped = day;
    if (clamped == 31 && (m == 4 || m == 6 || m == 9 || m == 11))
        clamped = 30;
    if (m == 2) {
        if (clamped >= 30)
            clamped = 29;
        if (clamped > 28 && year % 4 != 0)
            clamped = 28;
    }
    QDate date(year, m, clamped);
    if (!date.isValid()) {
        // A garbled day (00, 45, 1900's 29th of February) must not stop the listing.
        const QDate first(year, m, 1);
        date = first.isValid() ? QDate(year, m, std::clamp(clamped, 1, first.daysInMonth())) : today;
    }
    return int(kDayZero.daysTo(date));
}

// The text before the first underscore, or empty when there is none.
QString serialOf(const QString &entry)
{
    const qsizetype bar = entry.indexOf(u'_');
    return bar < 0 ? QString() : entry.left(bar);
}

// "18001234_007_…" loses its first four characters, becoming "1234_007_…", and the underscore at
// index 4 turns into a blank. "00012345_007_…" only loses its leading zeros, and its underscore,
// now at index 5, stays.
QString shortened(QString text)
{
    const std::optional<int> prefix = number(QStringView(text).left(2));
    if (text.size() >= 2 && prefix && *prefix >= 18 && *prefix <= 35)
        text.remove(0, 4); // a TDC-3 serial's model prefix
    qsizetype zeros = 0;
    while (zeros < text.size() && text[zeros] == u'0')
        ++zeros;
    text.remove(0, zeros);
    const qsizetype bar = text.indexOf(u'_');
    if (bar >= 1 && bar <= 4)
        text[bar] = u' ';
    return text;
}

} // namespace

namespace DiveList {

int dateKey(QStringView datePart, const QLocale &locale, QDate today)
{
    return dateKeyWith(datePart, shortMonthNames(locale), today);
}

// When every entry contains the first entry's serial, texts drop the serial and its underscore;
// otherwise each entry is shortened. A first entry without an underscore gives an empty serial,
// which every entry contains, so the texts are the whole names.
QStringList displayTexts(const QStringList &entries)
{
    QStringList texts;
    texts.reserve(entries.size());
    if (entries.isEmpty())
        return texts;
    const QString serial = serialOf(entries.first());
    const bool oneDevice =
        std::all_of(entries.begin(), entries.end(), [&](const QString &e) { return e.contains(serial); });
    for (const QString &entry : entries) {
        if (oneDevice)
            texts.append(entry.mid(entry.indexOf(u'_') + 1));
        else
            texts.append(shortened(entry));
    }
    return texts;
}

// Keys are computed once and sorted through an index order. The stable sort keeps equal dates in
// store order, and keys stay parallel to entries through the reversal. Demonstration dives are
// dropped only afterwards, so dateKeys stays aligned with MasterFileList. An alias is the text
// after the first "=", capped at 999 characters, and applies to every listed copy of the name
// before it.
Listing build(const QStringList &fileNames, const QStringList &aliasLines, const Options &options,
              const QLocale &locale, QDate today)
{
    QStringList entries = fileNames;
    QList<int> keys;
    if (options.sortByDate) {
        const MonthNames names = shortMonthNames(locale);
        QList<int> unsortedKeys;
        unsortedKeys.reserve(entries.size());
        for (const QString &e : entries)
            unsortedKeys.append(
                dateKeyWith(QStringView(e).mid(kDatePartStart, kDatePartLength), names, today));
        std::vector<qsizetype> order(std::size_t(entries.size()));
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(),
                         [&](qsizetype a, qsizetype b) { return unsortedKeys[a] < unsortedKeys[b]; });
        QStringList sorted;
        sorted.reserve(entries.size());
        keys.reserve(entries.size());
        for (qsizetype i : order) {
            sorted.append(entries[i]);
            keys.append(unsortedKeys[i]);
        }
        entries = std::move(sorted);
    }
    if (options.newDivesFirst) {
        std::reverse(entries.begin(), entries.end());
        std::reverse(keys.begin(), keys.end());
    }

    Listing listing;
    const MonthNames names = shortMonthNames(locale);
    for (qsizetype i = 0; i < entries.size(); ++i) {
        if (isDemoDive(entries[i]))
            continue;
        listing.MasterFileList.append(entries[i]);
        listing.dateKeys.append(
            keys.isEmpty()
                ? dateKeyWith(QStringView(entries[i]).mid(kDatePartStart, kDatePartLength), names, today)
                : keys[i]);
    }
    if (listing.empty())
        return listing;
    listing.displayTexts = displayTexts(listing.MasterFileList);

    QHash<QString, QList<int>> positions;
    for (qsizetype i = 0; i < listing.MasterFileList.size(); ++i)
        positions[listing.MasterFileList[i]].append(int(i));
    for (const QString &line : aliasLines) {
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0)
            continue;
        const QString alias = line.mid(eq + 1, kMaxAliasLength);
        if (alias.isEmpty())
            continue;
        const auto found = positions.constFind(line.left(eq));
        if (found == positions.constEnd())
            continue;
        for (int index : *found) {
            listing.FileNameAlias.append({index, alias});
            listing.displayTexts[index] = alias;
        }
    }
    return listing;
}

// error is set only when the file is unreadable; the section's values are returned in either case.
QStringList storeAliasLines(const QString &storeFolder, QString *error)
{
    const IniFile ini(storeFolder + QLatin1String(SerialMap::kFileName));
    if (!ini.readable() && error)
        *error = ini.errorString();
    return ini.sectionValues(QLatin1String(SerialMap::kAliasSection));
}

Listing listStore(const QString &storeFolder, const Options &options, const QLocale &locale, QDate today)
{
    QString aliasError;
    const QStringList aliasLines = storeAliasLines(storeFolder, &aliasError);
    Listing listing = build(StoreFiles::diveNames(storeFolder), aliasLines, options, locale, today);
    listing.aliasError = aliasError;
    return listing;
}

// Without readable settings, dives are listed oldest first and sorted by date.
Options storedOptions()
{
    Options options;
    if (const std::optional<Settings> settings = Settings::openForReading()) {
        options.newDivesFirst = settings->readBool(SettingsKeys::kNewDivesFirst, false);
        options.sortByDate = settings->readBool(SettingsKeys::kSortByDate, true);
    }
    return options;
}

// A text with a blank at index 1 loses two characters, and one with an underscore at index 8 loses
// the serial and its underscore. The number is what remains up to the next underscore:
// "00012345_007_…" gives "007", which is 7.
QString diveNumberText(const QString &name)
{
    QString rest = name;
    if (rest.size() >= 2 && rest[1] == u' ')
        rest.remove(0, 2);
    else if (rest.indexOf(u'_') == 8)
        rest.remove(0, 9);
    const qsizetype bar = rest.indexOf(u'_');
    return bar < 0 ? rest : rest.left(bar);
}

std::optional<int> diveNumber(const QString &name)
{
    return number(diveNumberText(name));
}

// Direction is inverted when the newest dives come first, and the step wraps. With count 5, index
// 4 and direction +1, oldest first, the step gives 5 and wraps to 0.
int neighbourIndex(int masterIndex, int direction, bool newDivesFirst, int count)
{
    if (count <= 0)
        return -1;
    int j = masterIndex + (newDivesFirst ? -direction : direction);
    if (j < 0)
        j = count - 1;
    else if (j > count - 1)
        j = 0;
    return j;
}

} // namespace DiveList
