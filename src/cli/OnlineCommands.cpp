/*
 * Adds the upload and update-check subcommands, which talk to the online dive database and to the
 * update server. Both take an optional --server=URL that serverArgument reads in place of the
 * default from ServerSettings. upload builds VDBUploadRun options from the stored keys and the
 * locale's decimal separator, prints the run's text lines and maps its outcome to an exit code.
 * update-check formats the program version, calls UpdateCheck::Check and prints the texts for its
 * answer.
 */
#include "Commands.h"

#include "LocaleFormats.h"
#include "ServerSettings.h"
#include "UpdateCheck.h"
#include "VDBUploadRun.h"
#include "Version.h"

#include <QUrl>

namespace Cli {
namespace {

// The value of a lone "--server=URL" argument; false when the arguments are anything else.
bool serverArgument(const QStringList &arguments, QUrl &server)
{
    // No arguments leave the default server in place and are accepted.
    if (arguments.isEmpty())
        return true;
    if (arguments.size() != 1 || !arguments[0].startsWith(QLatin1String("--server=")))
        return false;
    server = QUrl(arguments[0].mid(9));
    // A URL without a host, such as a bare path, is refused.
    return server.isValid() && !server.host().isEmpty();
}

int upload(const QStringList &arguments)
{
    QUrl server = ServerSettings::diveDatabase();
    if (!serverArgument(arguments, server))
        return fail(ExitUsage, QStringLiteral("usage: nrdlm-cli upload [--server=URL]"));
    // Empty when the stored key settings cannot be parsed; the upload does not run without them.
    const std::optional<VDBKeys> keys = VDBKeys::fromSettings();
    if (!keys)
        return fail(ExitFailure,
                    QStringLiteral("the settings DiveDatabase/DigitKey or DiveDatabase/SwapPairs "
                                   "are malformed"));
    VDBUploadRun::Options options;
    options.defaultSubmitPage = server.toString();
    options.keys = *keys;
    options.decimalSeparator = LocaleFormats::decimalSeparator();
    options.second = std::chrono::milliseconds(0);
    // Only the second callback is given, so the run's text lines go to standard output and the
    // other hooks stay empty.
    VDBUploadRun run(options, {{},
                               [](const QString &text) {
                                   out() << text << '\n';
                                   out().flush();
                               },
                               {},
                               {},
                               {}});
    switch (run.Execute()) {
    case VDBUploadRun::Outcome::Uploaded:
    case VDBUploadRun::Outcome::NothingToUpload:
        return ExitOk;
    case VDBUploadRun::Outcome::NothingSent:
        return fail(ExitFailure, QStringLiteral("none of the pending dives could be read"));
    // These outcomes fail without an extra message here.
    case VDBUploadRun::Outcome::Failed:
    case VDBUploadRun::Outcome::Cancelled:
        break;
    }
    return ExitFailure;
}

int updateCheck(const QStringList &arguments)
{
    QUrl server = ServerSettings::updateServer();
    if (!serverArgument(arguments, server))
        return fail(ExitUsage, QStringLiteral("usage: nrdlm-cli update-check [--server=URL]"));
    // The version as the main window shows it: two decimals.
    QString version = VerResStr(viProductVersion);
    // A three-character version gets a 0 inserted after its second character, so 2.3 becomes 2.03.
    if (version.size() == 3)
        version.insert(2, u'0');
    const UpdateCheck::Result result = UpdateCheck::Check(server, version, LocaleFormats::decimalSeparator());
    if (!result.connected) {
        // The first '|' section of the network error text goes to standard output before the error
        // itself goes to standard error.
        out() << QString::fromLatin1(UpdateCheck::kNetworkErrorText).section(u'|', 0, 0) << '\n';
        out().flush();
        return fail(ExitFailure, result.error);
    }
    switch (result.answer.kind) {
    case UpdateCheck::Answer::Empty:
        return fail(ExitFailure, QStringLiteral("the update server gave an empty answer"));
    case UpdateCheck::Answer::Malformed:
        return fail(ExitFailure, QLatin1String(UpdateCheck::kNotUnderstoodText));
    case UpdateCheck::Answer::Current:
        out() << UpdateCheck::kCurrentText << '\n';
        break;
    case UpdateCheck::Answer::NewVersion:
        // The question text is printed from its second '|' section on, followed by the download
        // address.
        out() << UpdateCheck::kDownloadText << '\n'
              << UpdateCheck::NewVersionQuestion(result.answer.version).section(u'|', 1) << '\n'
              << result.answer.downloadAddress.toString() << '\n';
        break;
    }
    out().flush();
    return ExitOk;
}

} // namespace

Command uploadCommand()
{
    return {QStringLiteral("upload"), QStringLiteral("[--server=URL]"),
            QStringLiteral("Upload the dives not yet sent to the online dive database."), upload};
}

Command updateCheckCommand()
{
    return {QStringLiteral("update-check"), QStringLiteral("[--server=URL]"),
            QStringLiteral("Ask the update server whether a newer program version is out."), updateCheck};
}

} // namespace Cli
