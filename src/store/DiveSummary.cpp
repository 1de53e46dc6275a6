/*
 * Builds one dive's record for the summary cache and finds the cache file and the dives it covers.
 * BuildSummary loads the dive file and reads the side .txt notes only when the dive's description
 * block is empty. It then hands both to MakeSummaryRecord, which scans the samples for the deepest
 * one and for the greatest first stop and TTS. Notes from either source are flattened to one line
 * and capped at kNotesMaxLength bytes. SummaryDiveNames lists the store's dive names without the
 * demonstration dives.
 */
#include "DiveSummary.h"

#include "Ansi.h"
#include "CommaText.h"
#include "DiveFileName.h"
#include "DiveLoader.h"
#include "LittleEndian.h"
#include "Rounding.h"
#include "ShortString.h"
#include "StoreFiles.h"

#include <QFile>

#include <cmath>

namespace {

// Tabs, carriage returns and newlines become spaces, so the notes stay on one table line; the
// length does not change.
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
    // The description is a fixed 256-byte block: the text ends at the first NUL, or fills the
    // whole block when there is none.
    const qsizetype end = block.indexOf('\0');
    const QString text = Ansi::fromAnsi(block.first(end < 0 ? block.size() : end));
    // The cut to kNotesMaxLength comes after the conversion back to Windows-1252, so the limit
    // counts bytes, not characters.
    const QString lines = CommaText::linesText(CommaText::split(text));
    return Ansi::toAnsi(lines).left(DiveSummaryRecord::kNotesMaxLength);
}

} // namespace

QString SummaryFilePath(const QString &storeFolder)
{
    return storeFolder + QLatin1String(kSummaryFileName);
}

std::int32_t SummaryDiveNumber(const QString &name)
{
    // Skips the first 9 characters: if the rest reads "17_2" the number is 17, and with no "_" the
    // whole rest must be a number; a name of 9 characters or fewer leaves nothing and gives 0.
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
    // Taking the earlier time and the absolute difference still gives a positive length when the
    // start and end times are swapped.
    r.DiveDate = std::min(info.DiveStartTime, info.DiveEndTime);
    r.DiveLength = std::fabs(info.DiveEndTime - info.DiveStartTime);

    // Segments 1 .. SegCount-3: the surface brackets and the last sample do not count.
    const qsizetype last =
        std::min<qsizetype>(qsizetype(info.SegCount) - 3, qsizetype(dive.Segment.size()) - 1);
    // Only a sample deeper than 0 moves deepestIndex; when none is, sample 0 supplies the gas
    // fields below.
    float deepest = 0;
    qsizetype deepestIndex = 0;
    std::int64_t firstStop = 0;
    std::int32_t tts = 0;
    // Example: SegCount 10 with 20 samples runs i over 1..7; with SegCount 3 or less, or a single
    // sample, the loop does not run.
    for (qsizetype i = 1; i <= last; ++i) {
        const TDiveSeg &seg = dive.Segment[size_t(i)];
        if (seg.Depth > deepest) {
            deepest = seg.Depth;
            deepestIndex = i;
        }
        // Each value is rounded half-to-even before the maximum is taken, so stops of 2.5 and 3.4
        // become 2 and 3, giving 3.
        firstStop = std::max(firstStop, roundHalfEven(seg.FirstStopDepth));
        tts = std::max(tts, seg.TTS);
    }
    // With no samples the gas, circuit and temperature fields keep their zero defaults; otherwise
    // deepestIndex is always a valid index.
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
    // The two gradient-factor models pack two values: the high one times 65536 plus the second,
    // e.g. GFHi 85 and GFLo 30 give 85*65536+30 = 5570590; other models store VPMConserve alone.
    if (info.DecoModel == 5)
        r.ModelParams = info.GFHi * 65536 + info.VPMConserve;
    else if (info.DecoModel == 4)
        r.ModelParams = info.GFHi * 65536 + info.GFLo;
    else
        r.ModelParams = info.VPMConserve;
    r.Elevation = info.Elevation;
    r.CNSStart = info.CNSStart;
    r.CNSEnd = info.CNSEnd;

    // The legacy notes are used only when the description is empty; they are cut to
    // kNotesMaxLength bytes here because a caller may pass longer text.
    if (info.Description[0] == '\0' && legacyNotes)
        r.Notes = oneLine(legacyNotes->left(DiveSummaryRecord::kNotesMaxLength));
    else
        r.Notes = oneLine(descriptionNotes(info.Description));
    return r;
}

std::optional<DiveSummaryRecord> BuildSummary(const QString &storeFolder, const QString &name)
{
    const QString base = storeFolder + name;
    DiveLoadResult loaded;
    // A dive the loader refuses gives nullopt, so it gets no record.
    if (!LoadDiveRecord(base + QLatin1String(kDiveFileExtension), loaded))
        return std::nullopt;
    std::optional<QByteArray> legacy;
    // The .txt file is read only for an empty description; a missing or unopenable file leaves
    // legacy empty, and read() takes at most kNotesMaxLength bytes.
    if (loaded.dive.Info.Description[0] == '\0') {
        QFile notes(base + QStringLiteral(".txt"));
        if (notes.open(QIODevice::ReadOnly))
            legacy = notes.read(DiveSummaryRecord::kNotesMaxLength);
    }
    return MakeSummaryRecord(name, loaded.dive, legacy);
}

QStringList SummaryDiveNames(const QString &storeFolder)
{
    QStringList names = StoreFiles::diveNames(storeFolder);
    // Demonstration dives are dropped from the list so they never get a summary record.
    names.removeIf(isDemoDive);
    return names;
}
