/*
 * The watch command prints a line for each volume and attachment reported by a DeviceWatch. It
 * then runs the event loop until the application quits and returns the loop's exit code. Qt::endl
 * flushes each line as soon as it is written.
 */
#include "Commands.h"

#include "DeviceWatch.h"

#include <QCoreApplication>

namespace Cli {

Command watchCommand()
{
    return {
        QStringLiteral("watch"), QString(),
        QStringLiteral("Print each DR5/VUR volume mounted and X1 attachment plugged in, until interrupted."),
        [](const QStringList &arguments) {
            // Any argument at all is a usage error.
            if (!arguments.isEmpty())
                return fail(ExitUsage, QStringLiteral("usage: nrdlm-cli watch"));
            DeviceWatch watch;
            QObject::connect(&watch, &DeviceWatch::dr5VolumeFound, [](const QString &root) {
                out() << DeviceWatch::volumeFoundText(root) << Qt::endl;
            });
            QObject::connect(&watch, &DeviceWatch::x1Connected,
                             [] { out() << DeviceWatch::attachmentConnectedText() << Qt::endl; });
            // Told once the watch has taken in what is there already.
            err() << "nrdlm-cli: watching for devices; Ctrl+C stops" << Qt::endl;
            return QCoreApplication::exec();
        }};
}

} // namespace Cli
