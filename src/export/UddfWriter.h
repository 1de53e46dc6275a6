#pragma once

#include "ExportDive.h"

#include <QByteArray>

// A UDDF document built in two passes: every dive's gases first (addGases, in list order), then
// every dive's profile (addDive) for the dives that loaded.
class UddfWriter
{
public:
    virtual ~UddfWriter() = default;
    virtual void addGases(const TSWDive &dive) = 0;
    virtual void addDive(const ExportDive &dive) = 0;
    // The bytes of the document that are final so far, taken out of the writer: a long export need not
    // hold the whole document. finish() gives the rest; the writer is spent afterwards.
    virtual QByteArray take() { return {}; }
    virtual QByteArray finish() = 0;
};
