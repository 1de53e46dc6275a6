/*
 * Turns the host and port PdeData holds into an HttpProxy, or leaves the default one.
 */
#include "StoredProxy.h"

#include "PdeData.h"

namespace StoredProxy {

HttpProxy read()
{
    QString host;
    QString port;
    HttpProxy proxy;
    if (!PdeData::ReadProxy(host, port))
        return proxy;
    bool ok = false;
    const int number = port.trimmed().toInt(&ok);
    // Example: port " 8080 " passes after trimming, while "0", "70000" or "x" leave the default.
    if (host.trimmed().isEmpty() || !ok || number < 1 || number > 65535)
        return proxy;
    proxy.host = host.trimmed();
    proxy.port = number;
    return proxy;
}

} // namespace StoredProxy
