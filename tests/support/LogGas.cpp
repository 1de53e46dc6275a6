/*
 * Serializes a gas entry as six bytes, one per field in declaration order, each kept to its low
 * byte.
 */
#include "LogGas.h"

QByteArray LogGas::bytes() const
{
    QByteArray out(6, '\0');
    out[0] = char(setPoint);
    out[1] = char(n2);
    out[2] = char(he);
    out[3] = char(fromDepth);
    out[4] = char(gasSet);
    out[5] = char(tableIndex);
    return out;
}
