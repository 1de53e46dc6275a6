#include "DiveSummary.h"

#include "Ansi.h"
#include "AtomicFile.h"
#include "CommaText.h"
#include "DiveFileName.h"
#include "DiveLoader.h"
#include "Folders.h"
#include "LittleEndian.h"
#include "Rounding.h"
#include "ShortString.h"
#include "StoreFiles.h"
#include "StoreLock.h"

#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QSet>

#include <cmath>

namespace {

constexpr qsizetype R = DiveSummaryRecord::kSize;

// The records back to back; "created" is the cache being in memory at all.
struct Cache
{
    QMutex mutex;
    QByteArray records;
    bool created = false;
};

Cache &cache()
{
    static Cache instance;
    return instance;
}

QByteArray storedName(const QString &name)
{
    return Ansi::toAnsi(name).left(DiveSummaryRecord::kNameMaxLength);
}

// The stored name of record i, read in place.
QByteArrayView nameAt(const QByteArray &records, qsizetype i)
{
    const char *field = records.constData() + i * R + 4;
    return QByteArrayView(field + 1, qMin<qsizetype>(quint8(field[0]), DiveSummaryRecord::kNameMaxLength));
}

qsizetype findLocked(const Cache &c, QByteArrayView name)
{
    // Compared in place: a build looks up every dive among all records before it.
    const qsizetype count = c.records.size() / R;
    for (qsizetype i = 0; i < count; ++i) {
        if (nameAt(c.records, i) == name)
            return i;
    }
    return -1;
}

QByteArray oneLine(QByteArray text)
{
    for (char &c : text) {
        if (c == '\n' || c == '\r' || c == '\t')
            c = ' ';
    }
    return text;
}

QByteArray descriptionNotes(const std::array<char, 256> &description)
{
    const QByteArrayView block(description.data(), qsizetype(description.size()));
    const qsizetype end = block.indexOf('\0');
    const QString text = Ansi::fromAnsi(block.first(end < 0 ? block.size() : end));
    const QString lines = CommaText::linesText(CommaText::split(text));
    return Ansi::toAnsi(lines).left(DiveSummaryRecord::kNotesMaxLength);
}

} // namespace

QString SummaryFilePath()
{
    return Folders::current().storeFolder + QLatin1String(kSummaryFileName);
}

std::int32_t SummaryDiveNumber(const QString &name)
{
    const QString rest = name.mid(9);
    const qsizetype end = rest.indexOf(u'_');
    bool ok = false;
    const int number = rest.left(end < 0 ? rest.size() : end).toInt(&ok);
    // A name not made by the program has no number; it still gets its record.
    return ok ? number : 0;
}

DiveSummaryRecord MakeSummaryRecord(const QString &name, const TSWDive &dive,
                                    const std::optional<QByteArray> &legacyNotes)
{
    const TDiveData &info = dive.Info;
    DiveSummaryRecord r;
    r.InUse = 1;
    r.Name = name.left(DiveSummaryRecord::kNameMaxLength);
    r.DC_sn = info.DC_sn.left(DiveSummaryRecord::kSerialMaxLength);
    r.DiveNumber = SummaryDiveNumber(name);
    r.DiveDate = std::min(info.DiveStartTime, info.DiveEndTime);
    r.DiveLength = std::fabs(info.DiveEndTime - info.DiveStartTime);

    // Segments 1 .. SegCount-3: the surface brackets and the last sample do not count.
    const qsizetype last =
        std::min<qsizetype>(qsizetype(info.SegCount) - 3, qsizetype(dive.Segment.size()) - 1);
    float deepest = 0;
    qsizetype deepestIndex = 0;
    std::int64_t firstStop = 0;
    std::int32_t tts = 0;
    for (qsizetype i = 1; i <= last; ++i) {
        const TDiveSeg &seg = dive.Segment[size_t(i)];
        if (seg.Depth > deepest) {
            deepest = seg.Depth;
            deepestIndex = i;
        }
        firstStop = std::max(firstStop, roundHalfEven(seg.FirstStopDepth));
        tts = std::max(tts, seg.TTS);
    }
    if (!dive.Segment.empty()) {
        const TDiveSeg &seg = dive.Segment[size_t(deepestIndex)];
        r.FN2 = seg.FN2;
        r.FO2 = seg.FO2;
        r.FHe = seg.FHe;
        r.CircuitType = seg.CircuitType;
        r.WaterTemp = seg.WaterTemp / 10;
    }
    r.MaxDepth = info.MaxDepth;
    r.FirstStopDepth = float(firstStop);
    r.TTS = tts;
    r.DecoModel = info.DecoModel;
    if (info.DecoModel == 5)
        r.ModelParams = info.GFHi * 65536 + info.VPMConserve;
    else if (info.DecoModel == 4)
        r.ModelParams = info.GFHi * 65536 + info.GFLo;
    else
        r.ModelParams = info.VPMConserve;
    r.Elevation = info.Elevation;
    r.CNSStart = info.CNSStart;
    r.CNSEnd = info.CNSEnd;

    if (info.Description[0] == '\0' && legacyNotes)
        r.Notes = oneLine(legacyNotes->left(DiveSummaryRecord::kNotesMaxLength));
    else
        r.Notes = oneLine(descriptionNotes(info.Description));
    return r;
}

std::optional<DiveSummaryRecord> BuildSummary(const QString &name)
{
    const QString base = Folders::current().storeFolder + name;
    DiveLoadResult loaded;
    if (!LoadDiveRecord(base + QLatin1String(kDiveFileExtension), loaded))
        return std::nullopt;
    std::optional<QByteArray> legacy;
    if (loaded.dive.Info.Description[0] == '\0') {
        QFile notes(base + QStringLiteral(".txt"));
        if (notes.open(QIODevice::ReadOnly))
            legacy = notes.read(DiveSummaryRecord::kNotesMaxLength);
    }
    return MakeSummaryRecord(name, loaded.dive, legacy);
}

void AddSummary(const QString &name)
{
    AddSummary(name, BuildSummary);
}

void AddSummary(const QString &name, const SummaryBuilder &build)
{
    {
        Cache &c = cache();
        QMutexLocker lock(&c.mutex);
        c.created = true;
        if (findLocked(c, storedName(name)) >= 0)
            return;
    }
    // Loading a dive is slow; the lock is not held meanwhile.
    if (const std::optional<DiveSummaryRecord> record = build(name))
        AddSummaryRecord(*record);
}

void AddSummaryRecord(const DiveSummaryRecord &record)
{
    Cache &c = cache();
    QMutexLocker lock(&c.mutex);
    c.created = true;
    if (findLocked(c, storedName(record.Name)) < 0)
        c.records += record.encode();
}

std::optional<DiveSummaryRecord> FindSummary(const QString &name)
{
    Cache &c = cache();
    QMutexLocker lock(&c.mutex);
    const qsizetype i = findLocked(c, storedName(name));
    if (i < 0)
        return std::nullopt;
    return DiveSummaryRecord::decode(QByteArrayView(c.records).sliced(i * R, R));
}

bool LoadSummaryCache(QString *error)
{
    Cache &c = cache();
    QMutexLocker lock(&c.mutex);
    if (c.created)
        return true;
    QByteArray data;
    if (AtomicFile::readIfExists(SummaryFilePath(), data, error) != AtomicFile::ReadResult::Read)
        return false;
    // A cut-off last record is left out rather than read past the data.
    data.truncate(data.size() / R * R);
    c.records = data;
    c.created = true;
    return true;
}

bool SaveSummaryCache(QString *error)
{
    Cache &c = cache();
    QMutexLocker lock(&c.mutex);
    const QString store = Folders::current().storeFolder;
    const StoreLock storeLock(store);
    if (!storeLock.locked())
        return storeLock.refuse(error);
    // Another run may have cached dives since this one read the file: records of dives still in the
    // store stay.
    QByteArray onDisk;
    if (AtomicFile::readIfExists(SummaryFilePath(), onDisk, error) == AtomicFile::ReadResult::Failed)
        return false;
    QSet<QByteArray> held;
    for (qsizetype i = 0; i < c.records.size() / R; ++i)
        held.insert(nameAt(c.records, i).toByteArray());
    for (qsizetype i = 0; i < onDisk.size() / R; ++i) {
        const QByteArrayView name = nameAt(onDisk, i);
        if (!held.contains(name.toByteArray()) &&
            QFileInfo::exists(store + Ansi::fromAnsi(name) + QLatin1String(kDiveFileExtension)))
            c.records += QByteArrayView(onDisk).sliced(i * R, R);
    }
    if (!c.records.isEmpty())
        return AtomicFile::write(SummaryFilePath(), c.records, error);
    if (!QFile::exists(SummaryFilePath()) || QFile::remove(SummaryFilePath()))
        return true;
    if (error)
        *error = QStringLiteral("%1 cannot be written: it cannot be removed").arg(SummaryFilePath());
    return false;
}

bool LoadOrBuildSummaryCache(QString *error)
{
    QString readError;
    if (LoadSummaryCache(&readError))
        return true;
    if (!readError.isEmpty()) {
        if (error)
            *error = readError;
        return false;
    }
    RebuildSummaryCache(SummaryDiveNames(Folders::current().storeFolder), BuildSummary, [] { return false; });
    return SaveSummaryCache(error);
}

void ClearSummaryCache()
{
    Cache &c = cache();
    QMutexLocker lock(&c.mutex);
    c.records.clear();
    c.created = true;
}

void ResetSummaryCache()
{
    Cache &c = cache();
    QMutexLocker lock(&c.mutex);
    c.records.clear();
    c.created = false;
    QFile::remove(SummaryFilePath());
}

bool SummaryFileExists()
{
    return QFileInfo(SummaryFilePath()).size() > 0;
}

int SummaryCount()
{
    Cache &c = cache();
    QMutexLocker lock(&c.mutex);
    return int(c.records.size() / R);
}

std::optional<DiveSummaryRecord> SummaryRecord(int index)
{
    Cache &c = cache();
    QMutexLocker lock(&c.mutex);
    if (index < 0 || index >= c.records.size() / R)
        return std::nullopt;
    return DiveSummaryRecord::decode(QByteArrayView(c.records).sliced(index * R, R));
}

QStringList SummaryDiveNames(const QString &storeFolder)
{
    QStringList names = StoreFiles::diveNames(storeFolder);
    names.removeIf(isDemoDive);
    return names;
}

bool RebuildSummaryCache(const QStringList &names, const SummaryBuilder &build,
                         const std::function<bool()> &stopRequested)
{
    ClearSummaryCache();
    for (const QString &name : names) {
        if (stopRequested())
            return false;
        AddSummary(name, build);
    }
    return !stopRequested();
}
