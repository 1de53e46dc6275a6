/*
 * Keeps the summary records of one store folder as one byte array of fixed-size records, looked up
 * by stored name, and mirrors it in the summary file. load reads the file; add, addRecord and
 * rebuild append, skipping names already present. save merges in records another run wrote for
 * dives still in the store and writes the array under the store lock. m_created marks the array as
 * in memory, so after any add or clear a later load keeps memory instead of reading the file.
 */
#include "SummaryRecords.h"

#include "Ansi.h"
#include "AtomicFile.h"
#include "DiveFileName.h"
#include "StoreLock.h"

#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QSet>

namespace {

constexpr qsizetype R = DiveSummaryRecord::kSize;

QByteArray storedName(const QString &name)
{
    // Names are compared as stored, cut to kNameMaxLength, so two names that differ only beyond it
    // count as one record.
    return Ansi::toAnsi(name).left(DiveSummaryRecord::kNameMaxLength);
}

// The stored name of record i, read in place.
QByteArrayView nameAt(const QByteArray &records, qsizetype i)
{
    // The name field starts four bytes into the record; its first byte is the length, clamped to
    // kNameMaxLength so a bad length cannot read into the next record.
    const char *field = records.constData() + i * R + 4;
    return QByteArrayView(field + 1, qMin<qsizetype>(quint8(field[0]), DiveSummaryRecord::kNameMaxLength));
}

qsizetype indexOf(const QByteArray &records, QByteArrayView name)
{
    // Compared in place: a build looks up every dive among all records before it.
    const qsizetype count = records.size() / R;
    for (qsizetype i = 0; i < count; ++i) {
        if (nameAt(records, i) == name)
            return i;
    }
    return -1;
}

} // namespace

SummaryRecords::SummaryRecords(QString storeFolder) : m_storeFolder(std::move(storeFolder)) {}

SummaryBuilder SummaryRecords::fileBuilder() const
{
    // The folder is captured by value, so the builder does not refer to this object.
    return [folder = m_storeFolder](const QString &name) {
        return BuildSummary(folder, name);
    };
}

void SummaryRecords::add(const QString &name)
{
    add(name, fileBuilder());
}

void SummaryRecords::add(const QString &name, const SummaryBuilder &build)
{
    {
        QMutexLocker lock(&m_mutex);
        // Set before the lookup so that a later load cannot replace what this add appends.
        m_created = true;
        if (indexOf(m_records, storedName(name)) >= 0)
            return;
    }
    // Loading a dive is slow; the lock is not held meanwhile.
    if (const std::optional<DiveSummaryRecord> record = build(name))
        addRecord(*record);
}

void SummaryRecords::addRecord(const DiveSummaryRecord &record)
{
    QMutexLocker lock(&m_mutex);
    m_created = true;
    // Checked again: another add may have appended the same name while this record was built
    // outside the lock.
    if (indexOf(m_records, storedName(record.Name)) < 0)
        m_records += record.encode();
}

std::optional<DiveSummaryRecord> SummaryRecords::find(const QString &name) const
{
    QMutexLocker lock(&m_mutex);
    const qsizetype i = indexOf(m_records, storedName(name));
    if (i < 0)
        return std::nullopt;
    return DiveSummaryRecord::decode(QByteArrayView(m_records).sliced(i * R, R));
}

bool SummaryRecords::load(QString *error)
{
    QMutexLocker lock(&m_mutex);
    // Once loaded, the file is read again only after reset.
    if (m_created)
        return true;
    QByteArray data;
    // A missing file also gives false; loadOrBuild treats false with no error as missing.
    if (AtomicFile::readIfExists(filePath(), data, error) != AtomicFile::ReadResult::Read)
        return false;
    // A cut-off last record is left out rather than read past the data.
    data.truncate(data.size() / R * R);
    m_records = data;
    m_created = true;
    return true;
}

bool SummaryRecords::save(QString *error)
{
    QMutexLocker lock(&m_mutex);
    const StoreLock storeLock(m_storeFolder);
    if (!storeLock.locked())
        return storeLock.refuse(error);
    // Another run may have cached dives since this one read the file: records of dives still in the
    // store stay.
    const QString path = filePath();
    QByteArray onDisk;
    if (AtomicFile::readIfExists(path, onDisk, error) == AtomicFile::ReadResult::Failed)
        return false;
    // Example: memory holds A and B, the file holds A, C and D, and only C's dive file exists: C
    // is appended, D dropped, A kept from memory.
    QSet<QByteArray> held;
    for (qsizetype i = 0; i < m_records.size() / R; ++i)
        held.insert(nameAt(m_records, i).toByteArray());
    for (qsizetype i = 0; i < onDisk.size() / R; ++i) {
        const QByteArrayView name = nameAt(onDisk, i);
        if (!held.contains(name.toByteArray()) &&
            QFileInfo::exists(m_storeFolder + Ansi::fromAnsi(name) + QLatin1String(kDiveFileExtension)))
            m_records += QByteArrayView(onDisk).sliced(i * R, R);
    }
    if (!m_records.isEmpty())
        return AtomicFile::write(path, m_records, error);
    // With no records the file is removed rather than written empty; an absent file counts as
    // success.
    if (!QFile::exists(path) || QFile::remove(path))
        return true;
    if (error)
        *error = QStringLiteral("%1 cannot be written: it cannot be removed").arg(path);
    return false;
}

bool SummaryRecords::loadOrBuild(QString *error)
{
    QString readError;
    if (load(&readError))
        return true;
    if (!readError.isEmpty()) {
        if (error)
            *error = readError;
        return false;
    }
    // The stop callback never asks to stop, so every dive is built.
    rebuild(SummaryDiveNames(m_storeFolder), fileBuilder(), [] { return false; });
    return save(error);
}

void SummaryRecords::clear()
{
    QMutexLocker lock(&m_mutex);
    m_records.clear();
    m_created = true;
}

void SummaryRecords::reset()
{
    QMutexLocker lock(&m_mutex);
    m_records.clear();
    m_created = false;
    // m_created false makes the next load read the disk again.
    QFile::remove(filePath());
}

bool SummaryRecords::fileExists() const
{
    // A missing file has size 0, so missing and empty both give false.
    return QFileInfo(filePath()).size() > 0;
}

int SummaryRecords::count() const
{
    QMutexLocker lock(&m_mutex);
    return int(m_records.size() / R);
}

std::optional<DiveSummaryRecord> SummaryRecords::at(int index) const
{
    QMutexLocker lock(&m_mutex);
    if (index < 0 || index >= m_records.size() / R)
        return std::nullopt;
    return DiveSummaryRecord::decode(QByteArrayView(m_records).sliced(index * R, R));
}

bool SummaryRecords::rebuild(const QStringList &names, const SummaryBuilder &build,
                             const std::function<bool()> &stopRequested)
{
    // clear sets m_created, so a load during the rebuild keeps the partial records.
    clear();
    for (const QString &name : names) {
        if (stopRequested())
            return false;
        add(name, build);
    }
    // A stop asked after the last name still counts as not done.
    return !stopRequested();
}
