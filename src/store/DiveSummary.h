#pragma once

#include "DiveRecord.h"
#include "DiveSummaryRecord.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// The dive summary cache: one DiveSummaryRecord per dive, kept in memory and in divesmry.dat, so the
// details table need not decode every dive each time it opens.
//
// The cache is process-wide and the builder thread fills it while the main thread may ask about it,
// so every operation below takes one lock; a record handed out is a copy.

inline constexpr auto kSummaryFileName = "divesmry.dat";
QString SummaryFilePath(); // in the store folder

// The record of a loaded dive. legacyNotes is the content of the dive's .txt notes file, given when
// the description block is empty and such a file exists.
DiveSummaryRecord MakeSummaryRecord(const QString &name, const TSWDive &dive,
                                    const std::optional<QByteArray> &legacyNotes = std::nullopt);
// The dive number within a dive file name: after the first 9 characters, up to the next "_".
std::int32_t SummaryDiveNumber(const QString &name);

using SummaryBuilder = std::function<std::optional<DiveSummaryRecord>(const QString &name)>;
// Loads store folder + name + .nrdive; a dive the loader refuses has no record.
std::optional<DiveSummaryRecord> BuildSummary(const QString &name);

// Creates the cache if needed and appends the dive's record unless its name is there already.
void AddSummary(const QString &name);
void AddSummary(const QString &name, const SummaryBuilder &build);
// Appends a record made elsewhere, unless its name is there already.
void AddSummaryRecord(const DiveSummaryRecord &record);
std::optional<DiveSummaryRecord> FindSummary(const QString &name);

// True when the cache is in memory or could be read from divesmry.dat. A file that is there but
// cannot be read also gives false, with the reason in error: it must not be rebuilt over then.
bool LoadSummaryCache(QString *error = nullptr);
// Replaces divesmry.dat by the cache; an empty cache leaves no file.
bool SaveSummaryCache(QString *error = nullptr);
// The cache from divesmry.dat or, when the file is missing, built in this thread from the store's
// dives and saved. False with the reason in error when the file cannot be read or written.
bool LoadOrBuildSummaryCache(QString *error);
// Empties the cache, keeping it in memory (the builder starts from here).
void ClearSummaryCache();
// Empties and drops the cache and deletes divesmry.dat.
void ResetSummaryCache();
bool SummaryFileExists();
int SummaryCount();
std::optional<DiveSummaryRecord> SummaryRecord(int index);

// Names (without extension) of every dive file of a folder except demonstration dives, by name.
QStringList SummaryDiveNames(const QString &storeFolder);
// Empties the cache and adds every name while not asked to stop; true when all were done.
bool RebuildSummaryCache(const QStringList &names, const SummaryBuilder &build,
                         const std::function<bool()> &stopRequested);
