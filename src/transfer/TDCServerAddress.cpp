/*
 * Holds one process-wide log address behind a mutex. The first current() call builds it from the
 * cloud log server setting; replace and setBase overwrite it for every later call on any thread.
 */
#include "TDCServerAddress.h"

#include "ServerSettings.h"

#include <QMutex>

#include <optional>

namespace TDCServerAddress {
namespace {

QMutex mutex;
std::optional<QUrl> runAddress;

QUrl withPath(QUrl base)
{
    QString path = base.path();
    if (path.endsWith(u'/'))
        path.chop(1);
    base.setPath(path + QStringLiteral("/isapi/divelogdb.nrlm"));
    return base;
}

} // namespace

QUrl current()
{
    QMutexLocker lock(&mutex);
    if (!runAddress)
        runAddress = withPath(ServerSettings::cloudLogServer());
    return *runAddress;
}

void replace(const QUrl &target)
{
    QMutexLocker lock(&mutex);
    runAddress = target.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo);
}

void setBase(const QUrl &base)
{
    QMutexLocker lock(&mutex);
    runAddress = withPath(base);
}

} // namespace TDCServerAddress
