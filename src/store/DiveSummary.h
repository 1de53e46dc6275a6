#pragma once

#include "DiveRecord.h"
#include "DiveSummaryRecord.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// The parts of the dive summary cache (one DiveSummaryRecord per dive, kept in divesmry.dat) that
// hold no state: making a record, the file's place, the dives it covers. SummaryRecords holds them.

inline constexpr auto kSummaryFileName = "divesmry.dat";
QString SummaryFilePath(const QString &storeFolder);

// The record of a loaded dive. legacyNotes is the content of the dive's .txt notes file, given when
// the description block is empty and such a file exists.
DiveSummaryRecord MakeSummaryRecord(const QString &name, const TSWDive &dive,
                                    const std::optional<QByteArray> &legacyNotes = std::nullopt);
// The dive number within a dive file name: after the first 9 characters, up to the next "_".
std::int32_t SummaryDiveNumber(const QString &name);

using SummaryBuilder = std::function<std::optional<DiveSummaryRecord>(const QString &name)>;
// Loads store folder + name + .nrdive; a dive the loader refuses has no record.
std::optional<DiveSummaryRecord> BuildSummary(const QString &storeFolder, const QString &name);

// Names (without extension) of every dive file of a folder except demonstration dives, by name.
QStringList SummaryDiveNames(const QString &storeFolder);
