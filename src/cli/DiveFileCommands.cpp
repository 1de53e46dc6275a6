/*
 * Defines the "seal" and "unseal" commands on one dive file. Both read IN whole, transform it in
 * memory and write OUT atomically, so OUT is written only when the transform succeeded.
 */
#include "Commands.h"

#include "AtomicFile.h"
#include "DiveStream.h"

namespace Cli {
namespace {

int transform(const QStringList &arguments, const QString &usage, bool seal)
{
    if (arguments.size() != 2)
        return fail(ExitUsage, QStringLiteral("usage: ") + usage);
    QByteArray stream;
    QString error;
    if (!AtomicFile::read(arguments[0], stream, &error))
        return fail(ExitFailure, arguments[0] + QStringLiteral(": ") + error);

    // When sealing fails, nothing is written and OUT stays as it was.
    if (seal) {
        if (!SealDiveStream(stream))
            return fail(ExitFailure,
                        arguments[0] + QStringLiteral(": the dive cannot be sealed (the "
                                                      "compressor failed); nothing was written"));
    } else {
        // The form is read before unsealing, because UnsealDiveStream changes the stream in place.
        const DiveFileForm form = diveFileForm(stream);
        // A true result is the server-keyed case, which cannot be unsealed here.
        if (UnsealDiveStream(stream))
            return fail(ExitFailure,
                        arguments[0] + QStringLiteral(": the file is server-keyed; it can be read only after "
                                                      "the background conversion has re-keyed it"));
        // A file that was sealed but came out empty did not decompress; a plain file is copied
        // unchanged.
        if (form == DiveFileForm::Sealed && stream.isEmpty())
            return fail(ExitRefused, arguments[0] + QStringLiteral(": the sealed body does not decompress"));
    }
    if (!AtomicFile::write(arguments[1], stream, &error))
        return fail(ExitFailure, error);
    return ExitOk;
}

} // namespace

Command sealCommand()
{
    return {QStringLiteral("seal"), QStringLiteral("IN OUT"),
            QStringLiteral("Seal a dive file payload (a sealed or server-keyed file is copied unchanged)."),
            [](const QStringList &a) {
                return transform(a, QStringLiteral("nrdlm-cli seal IN OUT"), true);
            }};
}

Command unsealCommand()
{
    return {QStringLiteral("unseal"), QStringLiteral("IN OUT"),
            QStringLiteral("Write the payload of a sealed dive file (a plain file is copied unchanged)."),
            [](const QStringList &a) {
                return transform(a, QStringLiteral("nrdlm-cli unseal IN OUT"), false);
            }};
}

} // namespace Cli
