// libFuzzer target for the splitter of the TDC-3 cloud server's answer: whatever the answer holds,
// every file it yields is a plain name in the store, and every dive file is the description block and
// a dive in log format 4, sealed.
#include "DiveStream.h"
#include "TDCResponse.h"

#include <QRegularExpression>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArrayView body(reinterpret_cast<const char *>(data), qsizetype(size));
    static const QRegularExpression diveName(
        QStringLiteral("^[0-9]{8}_[0-9]{3,}_[0-9]{2}-[A-Za-z]{3}-[0-9]{4}\\.nrdive$"));
    static const QRegularExpression configName(QStringLiteral("^[0-9]{8}\\.nrconfig$"));
    for (const TDCImportItem &item : TDCResponse::split(body, QLocale::c())) {
        if (item.line.isEmpty())
            __builtin_trap();
        if (item.fileName.isEmpty())
            continue;
        if (!(item.dive ? diveName : configName).match(item.fileName).hasMatch())
            __builtin_trap();
        QByteArray payload = item.content;
        if (diveFileForm(payload) != DiveFileForm::Sealed || UnsealDiveStream(payload) ||
            payload.size() > qsizetype(size) + 256)
            __builtin_trap();
        if (item.dive &&
            (payload.size() < 276 || payload.at(256) != 4 || payload.first(256).count('\0') != 256))
            __builtin_trap();
    }
    return 0;
}
