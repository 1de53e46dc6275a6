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
    // The document's bytes; the writer is spent afterwards.
    virtual QByteArray finish() = 0;
};
