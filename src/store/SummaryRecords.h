#pragma once

#include "DiveSummary.h"

#include <QByteArray>
#include <QMutex>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// The dive summary records of one store folder: in memory and in its divesmry.dat, so the details
// table need not decode every dive each time it opens.
//
// The builder thread fills the records while the main thread may ask about them, so every operation
// below takes the object's lock; a record handed out is a copy.
class SummaryRecords
{
public:
    // storeFolder ends with "/".
    explicit SummaryRecords(QString storeFolder);

    const QString &storeFolder() const { return m_storeFolder; }
    QString filePath() const { return SummaryFilePath(m_storeFolder); }
    // What builds a record from the store folder's dive file.
    SummaryBuilder fileBuilder() const;

    // Creates the records if needed and appends the dive's record unless its name is there already.
    void add(const QString &name);
    void add(const QString &name, const SummaryBuilder &build);
    // Appends a record made elsewhere, unless its name is there already.
    void addRecord(const DiveSummaryRecord &record);
    std::optional<DiveSummaryRecord> find(const QString &name) const;

    // True when the records are in memory or could be read from divesmry.dat. A file that is there but
    // cannot be read also gives false, with the reason in error: it must not be rebuilt over then.
    bool load(QString *error = nullptr);
    // Replaces divesmry.dat by the records; no records leave no file.
    bool save(QString *error = nullptr);
    // The records from divesmry.dat or, when the file is missing, built in this thread from the store's
    // dives and saved. False with the reason in error when the file cannot be read or written.
    bool loadOrBuild(QString *error);
    // Empties the records, keeping them in memory (the builder starts from here).
    void clear();
    // Empties and drops the records and deletes divesmry.dat.
    void reset();
    // divesmry.dat is there and not empty.
    bool fileExists() const;
    int count() const;
    std::optional<DiveSummaryRecord> at(int index) const;

    // Empties the records and adds every name while not asked to stop; true when all were done.
    bool rebuild(const QStringList &names, const SummaryBuilder &build,
                 const std::function<bool()> &stopRequested);

private:
    const QString m_storeFolder;
    mutable QMutex m_mutex;
    QByteArray m_records;   // back to back, DiveSummaryRecord::kSize each
    bool m_created = false; // the records are in memory at all
};
