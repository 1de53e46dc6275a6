#pragma once

#include <QLatin1String>
#include <QString>

// Every value name the program keeps under its settings key, in one place. The names are those the
// program has always used; changing one loses what users have stored under it.
namespace SettingsKeys {

// Main window
inline constexpr QLatin1String kFormPos{"FormPos"};
inline constexpr QLatin1String kCustomColor{"CustomColor"};
inline constexpr QLatin1String kNewVersionCheck{"NewVersionCheck"}; // day number of the next update check
inline constexpr QLatin1String kDiveCompSelect{"DiveCompSelect"};
inline constexpr QLatin1String kOldDivesSearched{"OldDivesSearched"};

// Dive list order, shared by the window and the command line
inline constexpr QLatin1String kNewDivesFirst{"NewDivesFirst"};
inline constexpr QLatin1String kSortByDate{"SortByDate"};

// Present while the details table must be rebuilt (set by a restore or a window closed mid-build).
inline constexpr QLatin1String kRebuildDetailsReqd{"RebuildDetailsReqd"};

// The store conversion's fingerprint of the dive files it last saw.
inline constexpr QLatin1String kConversionFingerprint{"Divefiles"};
// What a deletion stores so that the next start runs a pass (an empty store also sums to 0).
inline constexpr int kConversionFingerprintForceNewPass = 0;

// Dive database uploads
inline constexpr QLatin1String kVdbOnlineSubmit{"VDBOnlineSubmit"}; // 0 automatic, 1 manual
inline constexpr QLatin1String kVdbDigitKey{"DiveDatabase/DigitKey"};
inline constexpr QLatin1String kVdbSwapPairs{"DiveDatabase/SwapPairs"};

// Dive graph layers
inline constexpr QLatin1String kColorSelections{"ColorSelections"};
inline constexpr QLatin1String kActiveElements{"ActiveElements"};

// Dive file name aliases
inline constexpr QLatin1String kFilenameAlias{"FilenameAlias"};
inline constexpr QLatin1String kFilenameAliasAddSub{"FilenameAliasAddSub"};
inline constexpr QLatin1String kFilenameAliasNum{"FilenameAliasNum"};
inline constexpr QLatin1String kFilenameAliasDate{"FilenameAliasDate"};
inline constexpr QLatin1String kFilenameAliasExtraNum{"FilenameAliasExtraNum"};

// Keys of the outside services' file formats
inline constexpr QLatin1String kImportServiceAddend{"ImportService/Addend"};
inline constexpr QLatin1String kImportServiceMasks{"ImportService/Masks"};
inline constexpr QLatin1String kDr5PageTable{"DR5Keys/PageTable"};
inline constexpr QLatin1String kDr5PageKeys{"DR5Keys/PageKeys"};
inline constexpr QLatin1String kDr5DeviceTable{"DR5Keys/DeviceTable"};
inline constexpr QLatin1String kDr5DeviceKeys{"DR5Keys/DeviceKeys"};

// Dive computers
inline constexpr QLatin1String kDr5Volume{"Transfer/DR5Volume"}; // where a DR5/VUR volume is mounted
inline constexpr QLatin1String kX1Firmware{"Nereon-X1Ver"};
inline constexpr QLatin1String kX1Serial{"X1SerialNum"};
inline constexpr QLatin1String kDr5Firmware{"Nereon-DR5Ver"};
inline constexpr QLatin1String kDr5Serial{"DR5SerialNum"};
inline constexpr QLatin1String kTdcLogToken{"Logtoken"};
// The TDC-3 serial numbers registered with the log token, counted from 1.
inline QString tdcSerial(int i)
{
    return QStringLiteral("TDC-3_sn_") + QString::number(i);
}

// Servers; a value replaces the built-in address.
inline constexpr QLatin1String kServerCaFile{"Servers/CAFile"};
inline constexpr QLatin1String kServerImportService{"Servers/ImportService"};
inline constexpr QLatin1String kServerNetworkTestPage{"Servers/NetworkTestPage"};
inline constexpr QLatin1String kServerDiveDatabase{"Servers/DiveDatabase"};
inline constexpr QLatin1String kServerDiveDatabaseWebsite{"Servers/DiveDatabaseWebsite"};
inline constexpr QLatin1String kServerUpdate{"Servers/UpdateServer"};
inline constexpr QLatin1String kServerCloudLog{"Servers/CloudLogServer"};
inline constexpr QLatin1String kServerDanPage{"Servers/DanPage"};

// The About box's links, by name ("MakerWeb", "MakerMail"...).
inline QString aboutLink(const char *name)
{
    return QStringLiteral("Links/") + QLatin1String(name);
}

} // namespace SettingsKeys

// Files in the store folder whose presence changes what the program does.
namespace StoreMarkers {

// A file named so (any extension) skips the USB driver checks at start.
inline constexpr QLatin1String kSkipDriverChecksPattern{"44275327*"};

} // namespace StoreMarkers
