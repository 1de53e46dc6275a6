/*
 * Maps the installers' string-table numbers to their English texts, and turns an
 * installation-layer error code into the detail line shown below the failure text. failureDetail
 * draws its texts from text, so both work from the one table. The window puts text(IDS_FAILED) and
 * a CR LF before whatever failureDetail returns.
 */
#include "CradleKitTexts.h"

#include "DeviceInstaller.h"

namespace CradleKitTexts {

// A number with no case, such as 106, which lies between the declared numbers, gives an empty
// string rather than an error, so a caller that concatenates it adds nothing.
QString text(int id)
{
    switch (id) {
    case IDS_FILE_NOT_FOUND:
        return QStringLiteral("Unable to locate file:");
    case IDS_NO_FUNCTIONS:
        return QStringLiteral("Unable to locate required functions - proceed with a manual install.");
    case IDS_CAPTION:
        return QStringLiteral("X1 Attachment - Signed Driver Installer");
    case IDS_FAILED:
        return QStringLiteral("Driver install has FAILED.");
    case IDS_COMPLETE:
        return QStringLiteral("Driver install is complete.");
    case IDS_CLASS_NAME:
        return QStringLiteral("cradlekit");
    case IDS_WOW64:
        return QStringLiteral(
            "Cannot use a 32bit program to install 64bit drivers - use the 64bit version installer.");
    case IDS_INVALID_PARAMETERS:
        return QStringLiteral("Parameters are reported as invalid.");
    case IDS_NOT_NEWER:
        return QStringLiteral("This driver is not a newer version than the current installed driver.");
    case IDS_UNKNOWN_ERROR:
        return QStringLiteral("Unknown error - proceed with a manual install.");
    case IDS_NO_DEVICE:
        return QStringLiteral("Matching device ID to driver set not found.  Plug in USB device.");
    case IDS_MISSING_PARAMETERS:
        return QStringLiteral("Missing parameters at command line.");
    case IDS_NO_MODULE:
        return QStringLiteral("Unable to locate a required module - proceed with a manual install.");
    case IDS_NOT_ADMINISTRATOR:
        return QStringLiteral("User must be member of Administator group to install drivers.");
    case IDS_REBOOT:
        return QStringLiteral("A system ReBoot is required to complete the install.");
    case IDS_INSTALLING:
        return QStringLiteral("Attempting to install drivers...");
    default:
        return {};
    }
}

// Only six codes have a text of their own; every other code, including ERROR_GENERAL_SYNTAX and
// ERROR_WRITE_FAULT, gets the unknown-error text. Only the not-found case uses infPath.
QString failureDetail(std::uint32_t lastError, const QString &infPath)
{
    switch (lastError) {
    case DeviceInstaller::ERROR_FILE_NOT_FOUND:
        // CR LF, then the path in double quotes: the same shape the window builds when the file is
        // missing before installing.
        return text(IDS_FILE_NOT_FOUND) + QStringLiteral("\r\n\"") + infPath + u'"';
    case DeviceInstaller::ERROR_ACCESS_DENIED:
        return text(IDS_NOT_ADMINISTRATOR);
    case DeviceInstaller::ERROR_NO_MORE_ITEMS:
        return text(IDS_NOT_NEWER);
    case DeviceInstaller::ERROR_INVALID_FLAGS:
        return text(IDS_INVALID_PARAMETERS);
    case DeviceInstaller::ERROR_NO_SUCH_DEVINST:
        return text(IDS_NO_DEVICE);
    case DeviceInstaller::ERROR_IN_WOW64:
        return text(IDS_WOW64);
    default:
        return text(IDS_UNKNOWN_ERROR);
    }
}

} // namespace CradleKitTexts
