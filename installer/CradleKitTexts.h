#pragma once

#include <QString>

#include <cstdint>

// The installers' texts by their string-table number.
namespace CradleKitTexts {

enum : int {
    IDS_FILE_NOT_FOUND = 101,
    IDS_NO_FUNCTIONS = 102,
    IDS_CAPTION = 103,
    IDS_FAILED = 104,
    IDS_COMPLETE = 105,
    IDS_CLASS_NAME = 109,
    IDS_WOW64 = 111,
    IDS_INVALID_PARAMETERS = 112,
    IDS_NOT_NEWER = 113,
    IDS_UNKNOWN_ERROR = 114,
    IDS_NO_DEVICE = 115,
    IDS_MISSING_PARAMETERS = 132,
    IDS_NO_MODULE = 134,
    IDS_NOT_ADMINISTRATOR = 135,
    IDS_REBOOT = 136,
    IDS_INSTALLING = 137,
};

QString text(int id);

// What follows the failure line for the installation layer's error code.
QString failureDetail(std::uint32_t lastError, const QString &infPath);

} // namespace CradleKitTexts
