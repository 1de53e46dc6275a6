#pragma once

#include <QString>
#include <QStringList>

// sn_map.ini in the store: every device serial seen, under short letter codes, and the display
// names users gave their dives.
namespace SerialMap {

inline constexpr auto kFileName = "sn_map.ini";
inline constexpr auto kDeviceSection = "DEVICE_SN_MAP";
inline constexpr auto kAliasSection = "FILENAME_ALIAS";

QString filePath(); // in the store folder

// "a".."z" for 1..26; above, the letter of n div 26 and the letter of n mod 26 (0 giving "z").
QString letterCode(int number);
// One letter: its position; two letters x y: 26 × position(x) + position(y).
int letterCodeNumber(const QString &code);

// Adds a device serial unless some line of the device section already contains it. False, with the
// reason in error, when the map could not be read or written (it is left as it is then).
bool RegisterDeviceSerial(const QString &serial, QString *error = nullptr);
bool RegisterDeviceSerial(const QString &serial, const QString &mapPath, QString *error);

// Adds the serial of every dive file in the store and merges another map's aliases. False, with the
// reason in error, when a map could not be read or the store's could not be written.
bool RebuildSerialMap(const QString &otherMapPath, QString *error = nullptr);
bool RebuildSerialMap(const QString &otherMapPath, const QString &storeFolder, QString *error);

} // namespace SerialMap
