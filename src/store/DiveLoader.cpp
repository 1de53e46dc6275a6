/*
 * Turns a stored dive file's bytes into a decoded TSWDive, or into a refusal with a TLoadError.
 * Both public loads reset the result and hand the bytes to loadBytes. loadBytes unseals them,
 * checks for a device log, picks the TDC-3 or X1 decoder by file name and copies the decoded parts
 * into the result. Any exception becomes leNotKnown.
 */
#include "DiveLoader.h"

#include "AtomicFile.h"
#include "DiveStream.h"
#include "LittleEndian.h"
#include "TdcLogDecoder.h"
#include "X1LogDecoder.h"

#include <QFileInfo>

#include <cstring>

static_assert(kMaxDiveFileSize >= kMaxDivePayload, "every payload the unsealer gives is loadable");

namespace {

constexpr qsizetype kDescriptionSize = 256;

bool isDeviceLog(QByteArrayView payload)
{
    // A payload too short for the value at kLogOffset is no device log; this includes the empty
    // stream a failed unseal leaves.
    if (payload.size() < DeviceLogTables::kLogOffset + 4)
        return false;
    const qint32 value = LE::i32(payload, DeviceLogTables::kLogOffset);
    // A value in 0..255 means no device log, while, for example, 300 or -1 marks one.
    return value < 0 || value > 255;
}

void copyDescription(QByteArrayView payload, TDiveData &info)
{
    // Description is the payload's first bytes up to the first NUL, at most 256. The rest of the
    // array is zeroed so that no earlier text stays behind a shorter one.
    const qsizetype length = qsizetype(strnlen(payload.data(), kDescriptionSize));
    info.Description.fill('\0');
    std::memcpy(info.Description.data(), payload.data(), size_t(length));
}

bool refuse(DiveLoadResult &result, QByteArray content, int loadError)
{
    result.content = std::move(content);
    result.X1SamplePeriodx4 = -1;
    result.LoadError = loadError;
    return false;
}

bool loadBytes(QByteArray stream, DiveLoadResult &result, const QString &fileName)
{
    const bool serverKeyed = UnsealDiveStream(stream);

    result.IsX1Dive = isDeviceLog(stream);
    result.IsTDCDive = result.IsX1Dive && isTdcFileName(fileName);
    // A server-keyed stream, like any stream that is no device log, is refused as defective but
    // keeps its bytes in content.
    if (!result.IsX1Dive || serverKeyed)
        return refuse(result, std::move(stream), leDefective);

    DecodedLog decoded;
    const DecodeStatus status = result.IsTDCDive
                                    ? decodeTdcLog(stream, QFileInfo(fileName).fileName(), decoded)
                                    : decodeX1Log(stream, decoded);
    if (status == DecodeStatus::TooShort)
        return refuse(result, std::move(stream), leTooShort);
    // A defective decode drops the content, so content is empty for a defective log.
    if (status == DecodeStatus::Defective)
        return refuse(result, QByteArray(), leDefective);

    copyDescription(stream, decoded.dive.Info);
    result.dive = std::move(decoded.dive);
    result.X1SamplePeriodx4 = decoded.X1SamplePeriodx4;
    result.Base_Units = decoded.Base_Units;
    result.FirmwareText = std::move(decoded.firmwareText);
    result.LoadError = leSuccess;
    return true;
}

// Memory running out is no fault of the file: the error stays "not known".
bool refuseAfterException(DiveLoadResult &result)
{
    // The result is cleared first because a throw can leave it half filled.
    result = DiveLoadResult();
    return refuse(result, QByteArray(), leNotKnown);
}

} // namespace

bool isTdcFileName(const QString &fileName)
{
    const QString name = QFileInfo(fileName).fileName();
    if (name.size() < 2 || !name[0].isDigit() || !name[1].isDigit() || name[0].unicode() > '9' ||
        name[1].unicode() > '9')
        return false;
    // Example: "2512..." gives 25, which lies in 18..34 and counts as TDC-3; "17..." gives 17 and
    // does not, and "3X..." fails the digit check.
    const int number = (name[0].unicode() - '0') * 10 + (name[1].unicode() - '0');
    return number >= 18 && number <= 34;
}

bool LoadDiveRecordFromBytes(QByteArray stream, DiveLoadResult &result, const QString &fileName)
{
    result = DiveLoadResult();
    try {
        return loadBytes(std::move(stream), result, fileName);
    } catch (...) {
        return refuseAfterException(result);
    }
}

bool LoadDiveRecord(const QString &fileName, DiveLoadResult &result)
{
    result = DiveLoadResult();
    try {
        QByteArray bytes;
        // A file that cannot be read keeps the error the load starts with.
        if (!AtomicFile::read(fileName, bytes, nullptr, kMaxDiveFileSize))
            return refuse(result, QByteArray(), leNotKnown);
        return loadBytes(std::move(bytes), result, fileName);
    } catch (...) {
        return refuseAfterException(result);
    }
}
