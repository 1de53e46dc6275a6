#pragma once

#include <QString>

// The strings of the program's version resource. Here the build's own project data stand in for it.
enum TVerInfoType {
    viCompanyName = 0,
    viFileDescription = 1,
    viComments = 2,
    viFileVersion = 3,
    viInternalName = 4,
    viLegalCopyright = 5,
    viLegalTrademarks = 6,
    viOriginalFilename = 7,
    viProductName = 8,
    viProductVersion = 9
};

// File and product versions come back with every character other than a digit, "a" or "b"
// replaced by the locale's decimal separator.
QString VerResStr(TVerInfoType kind);
