#include "CliCommand.h"

#include <cstdio>

namespace Cli {

QTextStream &out()
{
    static QTextStream stream(stdout);
    return stream;
}

QTextStream &err()
{
    static QTextStream stream(stderr);
    return stream;
}

int fail(int code, const QString &message)
{
    out().flush();
    err() << "nrdlm-cli: " << message << Qt::endl;
    return code;
}

} // namespace Cli
