/*
 * Defines the "config-report" command. It reads a saved X1 or DR5/VUR configuration record and
 * prints it as report lines, optionally checked against a firmware version text.
 */
#include "Commands.h"

#include "AtomicFile.h"
#include "ConfigReport.h"

namespace Cli {

namespace {

const QString kUsage = QStringLiteral("usage: nrdlm-cli config-report (--x1|--dr5) RECORD [--firmware TEXT]");

int run(const QStringList &arguments)
{
    std::optional<ConfigReport::Device> device;
    QString path;
    QString firmware;
    // Exactly one device option is allowed, and a repeated --x1 or --dr5 is a usage error.
    // --firmware takes the next argument, and only one plain argument, the record path, is
    // accepted.
    for (int k = 0; k < arguments.size(); ++k) {
        const QString &a = arguments.at(k);
        if (a == QLatin1String("--x1") || a == QLatin1String("--dr5")) {
            if (device)
                return fail(ExitUsage, kUsage);
            device = a == QLatin1String("--x1") ? ConfigReport::Device::X1 : ConfigReport::Device::DR5;
        } else if (a == QLatin1String("--firmware") && k + 1 < arguments.size()) {
            firmware = arguments.at(++k);
        } else if (!a.startsWith(QLatin1String("--")) && path.isEmpty()) {
            path = a;
        } else {
            return fail(ExitUsage, kUsage);
        }
    }
    if (!device || path.isEmpty())
        return fail(ExitUsage, kUsage);
    QByteArray record;
    QString error;
    if (!AtomicFile::read(path, record, &error))
        return fail(ExitFailure, error);
    const bool x1 = *device == ConfigReport::Device::X1;
    const ConfigReport::Report report =
        ConfigReport::build(*device, x1 ? QByteArrayView(record) : QByteArrayView(),
                            x1 ? QByteArrayView() : QByteArrayView(record), firmware);
    // NoRecord fails with the path and device name. BadFirmware fails as a usage error with the
    // report's own text. OldFirmware still prints its lines like Built and exits with ExitOk.
    switch (report.outcome) {
    case ConfigReport::Report::NoRecord:
        return fail(ExitFailure, QStringLiteral("%1 is not a valid %2 configuration record")
                                     .arg(path, x1 ? QStringLiteral("X1") : QStringLiteral("DR5/VUR")));
    case ConfigReport::Report::BadFirmware:
        return fail(ExitUsage, report.error);
    case ConfigReport::Report::OldFirmware:
    case ConfigReport::Report::Built:
        break;
    }
    for (const QString &line : report.lines)
        out() << line << '\n';
    out().flush();
    return ExitOk;
}

} // namespace

Command configReportCommand()
{
    return {QStringLiteral("config-report"), QStringLiteral("(--x1|--dr5) RECORD [--firmware TEXT]"),
            QStringLiteral("Show a dive computer's configuration record as the Config tab does."), run};
}

} // namespace Cli
