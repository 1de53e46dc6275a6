#pragma once

#include <QString>
#include <QStringList>

// Finding the DR5/VUR's USB file volume: a mounted volume whose root holds ".system/data/".
namespace Dr5Volume {

// Setting that names the volume directly, as nrdlm-cli's --volume=PATH does.
inline constexpr auto kVolumeSetting = "Transfer/DR5Volume";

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

} // namespace Dr5Volume
