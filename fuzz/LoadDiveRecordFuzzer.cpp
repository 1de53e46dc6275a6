// libFuzzer target for the dive loader. The first input byte picks the file's name (bit 0: a TDC-3
// serial) and whether the rest is sealed before loading (bit 1); the rest is the file's payload, so
// mutations reach the log decoders directly.
#include "DiveLoader.h"
#include "DiveStream.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 1)
        return 0;
    const std::uint8_t mode = data[0];
    QByteArray bytes(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    if (mode & 0x02)
        SealDiveStream(bytes);
    static const QString x1Name = QStringLiteral("00004711_001_12-Mar-2024.nrdive");
    static const QString tdcName = QStringLiteral("18030022_005_12-Mar-2024.nrdive");

    DiveLoadResult result;
    const bool ok = LoadDiveRecordFromBytes(bytes, result, (mode & 0x01) ? tdcName : x1Name);
    const TSWDive &dive = result.dive;
    bool sound = true;
    if (ok) {
        const auto segments = std::int32_t(dive.Segment.size());
        sound = result.LoadError == leSuccess && segments >= 2 &&
                (dive.Info.SegCount == 0 ? segments == 2 : dive.Info.SegCount == segments) &&
                (dive.PO2Array.empty() || std::int32_t(dive.PO2Array.size()) == dive.Info.SegCount) &&
                result.X1SamplePeriodx4 > 0;
    } else {
        sound = (result.LoadError == leTooShort || result.LoadError == leDefective) &&
                result.X1SamplePeriodx4 == -1;
    }
    if (!sound)
        __builtin_trap();
    return 0;
}
