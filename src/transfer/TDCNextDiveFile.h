#pragma once

#include <QString>

// The next free dive number of a TDC-3 unit in the store: one more than the highest dive number found
// by probing 1, 2, 3, ..., where a run of 21 missing numbers after the last one found ends the search.
int TDC_NextDiveFile(const QString &serial, const QString &storeFolder);
