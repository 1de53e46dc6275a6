#pragma once

#include "SettingsKeys.h"

#include <QString>
#include <QStringList>

// Finding the DR5/VUR's USB file volume: a mounted volume whose root holds ".system/data/".
namespace Dr5Volume {

// Setting that names the volume directly, as nrdlm-cli's --volume=PATH does.
inline constexpr const char *kVolumeSetting = SettingsKeys::kDr5Volume.data();

// The mount points of /proc/self/mountinfo text that can hold a device volume, highest first:
// network, optical and kernel file systems are left out.
QStringList candidateMounts(const QString &mountInfo);

// The volume root, or empty when none was found. A named folder (the switch, else the setting) is
// taken as it is when it holds ".system/data/"; otherwise the mounted volumes are searched.
QString FindDataVolume(const QString &named = {});
// Same search over given mount points (highest first).
QString FindDataVolumeIn(const QStringList &mounts);

// The root is set and root/.system/ exists.
bool DataVolumePresent(const QString &root);
// Both data files exist under root/.system/data/.
bool DataFilesPresent(const QString &root);

QString dataFolder(const QString &root);

// The device's record file holds exactly one 52-byte record; its flash file whole 512-byte pages,
// pages 0 to 4096 at most.
inline constexpr qint64 kDeviceDataSize = 52;
inline constexpr qint64 kFlashPageSize = 512;
inline constexpr qint64 kFlashDataMaxSize = 4097 * kFlashPageSize;

// Reads a data file of the volume whole: only a regular file (a link to one counts) of a size its
// kind allows is read, its size checked before any byte is; a device, a pipe or a file of any other
// size is refused (false) without waiting on it.
bool ReadDeviceData(const QString &path, QByteArray &bytes);
bool ReadFlashData(const QString &path, QByteArray &bytes);

} // namespace Dr5Volume
