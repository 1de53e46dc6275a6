#pragma once

#include "Dr5KeySet.h"

#include <QString>

#include <functional>

// The two data files of one DR5/VUR transfer (the copies in the dive folder) and the page the
// transfer asked for last. Only the transfer's thread touches it.
struct DR5_ENVIRONMENT
{
    QString devicefile; // dive folder + "device.data"
    QString flashfile;  // dive folder + "flash.data"
    int requestedPage = 0;
    Dr5KeySet keys = Dr5KeySet::defaults();
    // Diagnostic lines (the data read error).
    std::function<void(const QString &)> logWindow;
};

// Remembers the page number; never fails.
void RequestDr5Page(DR5_ENVIRONMENT &env, int page);
// Reads and descrambles the remembered page: page 8888 is the 52-byte device record, pages up to
// 4096 come from the flash image (512 bytes). A missing file, a page past its end or any other page
// number fails with the data read error line.
bool ReadDr5Page(DR5_ENVIRONMENT &env, char *buffer);
