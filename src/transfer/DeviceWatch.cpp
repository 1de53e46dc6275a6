/*
 * Watches for a DR5/VUR volume being mounted and an X1 attachment being plugged in, and emits a
 * signal for each arrival. The constructor records the volumes and attachment state already
 * present, so only later changes emit. A notifier on an open descriptor of the mount table runs
 * checkMounts, and a one-second timer runs checkUsb. Each check compares the fresh state with the
 * stored one, emits for what is new, and then replaces the stored state.
 */
#include "DeviceWatch.h"

#include "Dr5Volume.h"
#include "UsbDriverState.h"

#include <QFile>
#include <QSocketNotifier>
#include <QTimer>

#include <fcntl.h>
#include <unistd.h>

DeviceWatch::DeviceWatch(Places places, QObject *parent) : QObject(parent), m_places(std::move(places))
{
    // Taken before the notifier exists, so volumes mounted at start never emit.
    m_volumes = mountedVolumes();
    m_attachment = attachmentPresent();
    // The mount table reports each change once as an exceptional condition (POLLPRI) to a poll on an
    // open descriptor of it.
    m_mountFd = ::open(QFile::encodeName(m_places.mountInfo).constData(), O_RDONLY | O_CLOEXEC);
    // When the mount table cannot be opened, no notifier is made and mounts go unwatched; the USB
    // timer still runs.
    if (m_mountFd >= 0) {
        m_mountNotifier = std::make_unique<QSocketNotifier>(m_mountFd, QSocketNotifier::Exception);
        connect(m_mountNotifier.get(), &QSocketNotifier::activated, this, &DeviceWatch::checkMounts);
    }
    m_usbTimer = new QTimer(this);
    connect(m_usbTimer, &QTimer::timeout, this, &DeviceWatch::checkUsb);
    m_usbTimer->start(1000);
}

DeviceWatch::~DeviceWatch()
{
    // The notifier goes before the descriptor it watches is closed.
    m_mountNotifier.reset();
    if (m_mountFd >= 0)
        ::close(m_mountFd);
}

QString DeviceWatch::volumeFoundText(const QString &root)
{
    return QStringLiteral("DR5/VUR volume found at %1").arg(root);
}

QString DeviceWatch::attachmentConnectedText()
{
    return QStringLiteral("X1 attachment connected");
}

QStringList DeviceWatch::dataVolumes(const QStringList &mounts)
{
    QStringList volumes;
    for (const QString &mount : mounts) {
        if (Dr5Volume::DataFilesPresent(mount))
            volumes.append(mount);
    }
    return volumes;
}

QStringList DeviceWatch::mountedVolumes() const
{
    QFile file(m_places.mountInfo);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return dataVolumes(Dr5Volume::candidateMounts(QString::fromUtf8(file.readAll())));
}

bool DeviceWatch::attachmentPresent() const
{
    return attachmentPluggedIn(m_places.sysfsRoot);
}

void DeviceWatch::checkMounts()
{
    const QStringList volumes = mountedVolumes();
    for (const QString &volume : volumes) {
        // The stored list is replaced on each check, so a volume that is unmounted and then
        // mounted again emits again.
        if (!m_volumes.contains(volume))
            Q_EMIT dr5VolumeFound(volume);
    }
    m_volumes = volumes;
}

void DeviceWatch::checkUsb()
{
    const bool present = attachmentPresent();
    // Only a change from absent to present emits; unplugging just clears the flag.
    if (present && !m_attachment)
        Q_EMIT x1Connected();
    m_attachment = present;
}
