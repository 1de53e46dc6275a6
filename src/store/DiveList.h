#pragma once

#include "DiveTypes.h"

#include <QDate>
#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>

#include <optional>

// The "Dive logs" listing as a pure function of the store's file names, so that the tab and
// nrdlm-cli show the same list.
namespace DiveList {

inline constexpr auto kLoadingText = "  Loading dives...";
inline constexpr auto kEmptyNotice =
    " Transfer the log data from dive computer now.  Dives will then be listed here...";

struct Options
{
    bool sortByDate = true;
    bool newDivesFirst = false;
};

struct Listing
{
    QStringList MasterFileList;          // dive file names without extension, in display order
    QStringList displayTexts;            // one per entry: the generated text or the alias
    QList<int> dateKeys;                 // one per entry
    QList<TFileNameAlias> FileNameAlias; // entries that have an alias
    QString aliasError;                  // sn_map.ini is there but could not be read: no aliases shown
    bool empty() const { return MasterFileList.isEmpty(); }
};

// Day number of the date part of a name ("dd-mmm-yyyy"); parts that do not read fall back to today's.
int dateKey(QStringView datePart, const QLocale &locale, QDate today);

// The generated display texts: without the serial when all dives share one device, otherwise
// shortened serial, number and date.
QStringList displayTexts(const QStringList &entries);

// fileNames: dive file names without extension, in the file system's order. aliasLines: the
// "name=alias" lines of sn_map.ini's alias section.
Listing build(const QStringList &fileNames, const QStringList &aliasLines, const Options &options,
              const QLocale &locale, QDate today);

QStringList storeAliasLines(const QString &storeFolder, QString *error = nullptr);
Listing listStore(const QString &storeFolder, const Options &options,
                  const QLocale &locale = QLocale::system(), QDate today = QDate::currentDate());

// The listing order the user chose (settings NewDivesFirst and SortByDate).
Options storedOptions();

// The dive number part of a listed name, as text and as a number (nothing when it is not one).
QString diveNumberText(const QString &name);
std::optional<int> diveNumber(const QString &name);

// The index of the neighbouring dive; +1 always moves to the next later dive of a date-sorted list.
int neighbourIndex(int masterIndex, int direction, bool newDivesFirst, int count);

} // namespace DiveList
