/*
 * Keeps one process-wide URL handler behind a mutex and opens URLs through it. When no handler is
 * set, it starts xdg-open detached and reports only whether that process started.
 */
#include "UrlOpener.h"

#include <QMutex>
#include <QProcess>

namespace {

QMutex &lock()
{
    static QMutex mutex;
    return mutex;
}

UrlOpener::Handler &handler()
{
    static UrlOpener::Handler current;
    return current;
}

} // namespace

namespace UrlOpener {

void setHandler(Handler newHandler)
{
    QMutexLocker locker(&lock());
    handler() = std::move(newHandler);
}

bool open(const QUrl &url)
{
    Handler current;
    {
        QMutexLocker locker(&lock());
        // The handler is copied under the lock and called outside it, so a handler may call
        // setHandler itself without deadlock.
        current = handler();
    }
    if (current)
        return current(url);
    return QProcess::startDetached(QStringLiteral("xdg-open"), {url.toString(QUrl::FullyEncoded)});
}

} // namespace UrlOpener
