/*
 * Works out the gas figures of a dive window and keeps its two record files. tankUse turns a
 * tank's size and pressures into litres and bar, and CalculateMixSAC divides that gas by the mix's
 * time and mean depth in ATA. The tank list file is a run of encoded tanks. The selection file is
 * a run of 52-byte records: an encoded tank, the dive's two keys at bytes 32 and 36, a row at 40
 * and two float pressures at 44 and 48. diveKeys derives the keys from a dive file name,
 * selectionsOf filters what readSelections returns, and saveSelections rewrites the file under a
 * directory lock.
 */
#include "GasConsumption.h"

#include "AtomicFile.h"
#include "DiveRecordCodec.h"
#include "LittleEndian.h"
#include "NumberText.h"
#include "Rounding.h"
#include "StoreLock.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace GasConsumption {
using DiveRecordCodec::decodeTankSize;
using DiveRecordCodec::encodeTankSize;

namespace {

constexpr double kPsiPerBar = 14.5078;
constexpr double kLitresPerCuFt = 28.3168;
constexpr qsizetype kTankSize = DiveRecordCodec::kTankSizeSize;

// Parses exactly eight hex digits and keeps their bits as a signed key, so values of 0x80000000
// and above come out negative.
std::optional<std::int32_t> hexKey(const QString &text)
{
    bool ok = false;
    const quint32 value = text.toUInt(&ok, 16);
    if (!ok || text.size() != 8)
        return std::nullopt;
    return std::int32_t(value);
}

} // namespace

std::optional<TankUse> tankUse(const TTankSize &tank, float StartP, float EndP)
{
    // A pressure that stayed level or rose yields no use, which also keeps CalculateMixSAC from
    // producing a zero or negative rate.
    if (EndP >= StartP)
        return std::nullopt;
    double fill = tank.FillPress;
    if (tank.Params & tpFillPsi)
        fill /= kPsiPerBar;
    double volume = tank.Size;
    // A size in cubic feet is the gas held at the fill pressure, so it is turned into water
    // litres: 80 cu ft at 3000 psi (206.8 bar) gives 80 * 28.3168 / 206.8 = 10.95 L.
    if (tank.Params & tpSizeCuFt) {
        if (fill == 0)
            return std::nullopt;
        volume = tank.Size * kLitresPerCuFt / fill;
    }
    TankUse use{tank.Doubled ? volume * 2 : volume, StartP, EndP};
    // If either figure exceeds 400, both are treated as psi: 3000 and 500 become 206.8 and 34.5
    // bar.
    if (StartP > 400 || EndP > 400) {
        use.startBar /= kPsiPerBar;
        use.endBar /= kPsiPerBar;
    }
    return use;
}

QString CalculateMixSAC(const TTankSize &tank, float StartP, float EndP, const TGasMix &mix,
                        const QLocale &locale)
{
    const std::optional<TankUse> use = tankUse(tank, StartP, EndP);
    if (!use || mix.AvDepthATA == 0 || mix.Time == 0)
        return {};
    // Gas breathed per unit of time at the surface: 12 L from 200 to 50 bar over 45 with 2.5 ATA
    // gives 12 * 150 / 45 / 2.5 = 16.0.
    const double sac = use->volumeLitres * (use->startBar - use->endBar) / mix.Time / mix.AvDepthATA;
    if (tank.Params & tpSacCuFt)
        return QStringLiteral("= ") + NumberText::fixed(locale, sac / kLitresPerCuFt, 2) +
               QStringLiteral(" cuft/m");
    return QStringLiteral("= ") + NumberText::fixed(locale, sac, 1) + QStringLiteral(" lpm");
}

bool readTankList(const QString &path, std::vector<TTankSize> &tanks, QString *error)
{
    tanks.clear();
    QByteArray data;
    const auto result = AtomicFile::readIfExists(path, data, error);
    if (result == AtomicFile::ReadResult::Failed)
        return false;
    // Bytes after the last whole record are ignored; when the file is missing, nothing is added.
    for (qsizetype at = 0; at + kTankSize <= data.size(); at += kTankSize)
        tanks.push_back(decodeTankSize(QByteArrayView(data).sliced(at, kTankSize)));
    return true;
}

bool writeTankList(const QString &path, const std::vector<TTankSize> &tanks, QString *error)
{
    if (tanks.empty()) {
        // An empty list is stored as no file, so a missing file already counts as success.
        if (QFile::exists(path) && !QFile::remove(path)) {
            if (error)
                *error = path + QStringLiteral(" cannot be removed");
            return false;
        }
        return true;
    }
    QByteArray data;
    for (const TTankSize &tank : tanks)
        data += encodeTankSize(tank);
    return AtomicFile::write(path, data, error);
}

QString tankListLine(const TTankSize &tank)
{
    QString unit;
    // Cubic feet wins when both SAC flags are set; with neither, the unit is left empty.
    if (tank.Params & tpSacCuFt)
        unit = QStringLiteral("cu.ft/min");
    else if (tank.Params & tpSacLiter)
        unit = QStringLiteral("ltr/min");
    return tank.Name + QStringLiteral(", ") + QString::number(roundHalfEven(tank.FillPress)) +
           QStringLiteral(", ") + unit;
}

QString uniqueTankName(const QString &sizeText, bool doubled, const std::vector<TTankSize> &tanks)
{
    auto taken = [&tanks](const QString &name) {
        return std::any_of(tanks.begin(), tanks.end(),
                           [&name](const TTankSize &t) { return t.Name == name; });
    };
    QString name = sizeText + (doubled ? QStringLiteral("x2") : QString());
    // Only the first 15 characters are compared, as that is all that is kept. On each clash, the
    // name is cut at its first '(' and the next number is added: if "12x2" and "12x2(2)" are
    // taken, the result is "12x2(3)".
    for (int k = 2; taken(name.left(15)); ++k) {
        const qsizetype open = name.indexOf(u'(');
        if (open >= 0)
            name.truncate(open);
        name += QStringLiteral("(%1)").arg(k);
    }
    return name.left(15);
}

QString checkTankNumber(const QString &text, const QString &fieldName, QChar decimalPoint)
{
    for (const QChar c : text) {
        // QChar::isDigit also accepts non-ASCII digits, so the code-point test keeps the text to
        // 0-9. Empty text passes.
        if (!(c.isDigit() && c.unicode() < 128) && c != decimalPoint)
            return QStringLiteral("Invalid character in - ") + fieldName;
    }
    if (text.endsWith(decimalPoint))
        return QStringLiteral("Incomplete value in  - ") + fieldName;
    return {};
}

std::optional<DiveKeys> diveKeys(const QString &diveFile)
{
    const QString name = QFileInfo(diveFile).fileName();
    DiveKeys keys;
    // Demo dive files all share one fixed file key; other names must start with eight hex digits.
    const auto file =
        hexKey(name.startsWith(QLatin1String("DemoDive")) ? QStringLiteral("def0d1Ae") : name.left(8));
    if (!file)
        return std::nullopt;
    keys.file = *file;
    // The dive number runs from the tenth character up to the next '_': "0A1B2C3D_17_x" gives file
    // 0x0A1B2C3D and dive 17. The ninth character is not checked.
    const qsizetype end = name.indexOf(u'_', 9);
    if (name.size() <= 9 || end < 0)
        return std::nullopt;
    bool ok = false;
    keys.dive = name.mid(9, end - 9).toInt(&ok);
    if (!ok)
        return std::nullopt;
    return keys;
}

bool readSelections(const QString &path, std::vector<GasSelection> &records, QString *error)
{
    records.clear();
    QByteArray data;
    if (AtomicFile::readIfExists(path, data, error) == AtomicFile::ReadResult::Failed)
        return false;
    const QByteArrayView all(data);
    for (qsizetype at = 0; at + GasSelection::kSize <= all.size(); at += GasSelection::kSize) {
        const QByteArrayView b = all.sliced(at, GasSelection::kSize);
        GasSelection s;
        s.tank = decodeTankSize(b.first(kTankSize));
        s.keys.file = LE::i32(b, 32);
        s.keys.dive = LE::i32(b, 36);
        s.row = LE::i32(b, 40);
        s.startP = LE::f32(b, 44);
        s.endP = LE::f32(b, 48);
        records.push_back(s);
    }
    return true;
}

std::vector<GasSelection> selectionsOf(const std::vector<GasSelection> &records, DiveKeys keys)
{
    std::vector<GasSelection> mine;
    for (const GasSelection &s : records) {
        if (s.keys.file == keys.file && s.keys.dive == keys.dive)
            mine.push_back(s);
    }
    return mine;
}

bool saveSelections(const QString &path, DiveKeys keys, const std::vector<GasSelection> &rows, QString *error)
{
    // Other windows and processes save their dives' rows too: only this dive's rows change.
    const StoreLock lock(QFileInfo(path).absolutePath());
    // The lock must be held through both the read and the write, so that a save from another
    // window, made in between, is not overwritten.
    if (!lock.locked())
        return lock.refuse(error);
    QByteArray data;
    if (AtomicFile::readIfExists(path, data, error) == AtomicFile::ReadResult::Failed)
        return false;
    // A torn last record is dropped rather than carried on.
    data.truncate(data.size() / GasSelection::kSize * GasSelection::kSize);
    for (qsizetype at = 0; at < data.size(); at += GasSelection::kSize) {
        // Old records are kept but given keys 0 and 0, so selectionsOf no longer matches them for
        // this dive.
        if (LE::i32(data, at + 32) == keys.file && LE::i32(data, at + 36) == keys.dive) {
            LE::putI32(data, at + 32, 0);
            LE::putI32(data, at + 36, 0);
        }
    }
    for (const GasSelection &row : rows) {
        QByteArray b(GasSelection::kSize, '\0');
        b.replace(0, kTankSize, encodeTankSize(row.tank));
        // Every appended record gets the keys passed in, whatever row.keys holds.
        LE::putI32(b, 32, keys.file);
        LE::putI32(b, 36, keys.dive);
        LE::putI32(b, 40, row.row);
        LE::putF32(b, 44, row.startP);
        LE::putF32(b, 48, row.endP);
        data += b;
    }
    return AtomicFile::write(path, data, error);
}

} // namespace GasConsumption
