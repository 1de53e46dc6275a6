/*
 * Defines the "calibrations" command. It prints a caption row and then every device's PO2
 * calibration rows as TAB-separated text, optionally keeping only good or only failed records.
 */
#include "Commands.h"

#include "PO2CalibrationRows.h"

namespace Cli {

Command calibrationsCommand()
{
    return {QStringLiteral("calibrations"), QStringLiteral("[--good|--failed]"),
            QStringLiteral("Print the PO2 calibration records of every device, newest first."),
            [](const QStringList &a) {
                PO2CalibrationRows::Filter filter = PO2CalibrationRows::cfBoth;
                // A single --good or --failed narrows the filter, and no argument keeps both; any
                // other argument, or more than one, is a usage error.
                if (a.size() == 1 && a[0] == QLatin1String("--good"))
                    filter = PO2CalibrationRows::cfGood;
                else if (a.size() == 1 && a[0] == QLatin1String("--failed"))
                    filter = PO2CalibrationRows::cfFailed;
                else if (!a.isEmpty())
                    return fail(ExitUsage, QStringLiteral("usage: nrdlm-cli calibrations [--good|--failed]"));
                out() << PO2CalibrationRows::columnCaptions().join(u'\t') << '\n';
                for (const PO2CalibrationRows::Row &row :
                     PO2CalibrationRows::rows(PO2Calibration::LoadCalibrations(), filter))
                    out() << row.texts.join(u'\t') << '\n';
                out().flush();
                return int(ExitOk);
            }};
}

} // namespace Cli
