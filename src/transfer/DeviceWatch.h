#pragma once

#include <QObject>
#include <QStringList>

#include <memory>

class QSocketNotifier;
class QTimer;

// Where the system tells about mounts and USB devices (a test gives a made-up device tree).
struct DeviceWatchPlaces
{
    QString mountInfo = QStringLiteral("/proc/self/mountinfo");
    QString sysfsRoot = QStringLiteral("/sys");
};

// Notices a dive computer arriving while the program runs: a DR5/VUR volume being mounted (the
// kernel wakes a poll on the mount table when it changes) and an X1 attachment being plugged in (its
// bridge appearing in the USB device tree, looked at once a second). Only arrivals are told; what was
// there when the watch began is not.
class DeviceWatch : public QObject
{
    Q_OBJECT

public:
    using Places = DeviceWatchPlaces;

    explicit DeviceWatch(Places places = {}, QObject *parent = nullptr);
    ~DeviceWatch() override;

    // The line each arrival is told with, in the window and by nrdlm-cli watch.
    static QString volumeFoundText(const QString &root);
    static QString attachmentConnectedText();

    // The DR5/VUR volumes among mount points, in the order given.
    static QStringList dataVolumes(const QStringList &mounts);

Q_SIGNALS:
    void dr5VolumeFound(const QString &root);
    void x1Connected();

private:
    void checkMounts();
    void checkUsb();
    QStringList mountedVolumes() const;
    bool attachmentPresent() const;

    Places m_places;
    QStringList m_volumes;
    bool m_attachment = false;
    std::unique_ptr<QSocketNotifier> m_mountNotifier;
    int m_mountFd = -1;
    QTimer *m_usbTimer = nullptr;
};
