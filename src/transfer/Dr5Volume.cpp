#include "Dr5Volume.h"

#include "Settings.h"
#include "SettingsKeys.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <functional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Dr5Volume {

namespace {

// Network and optical file systems are never a device volume; neither are the kernel's own nor those
// held in memory or images (a folder made by dr5vol in /tmp is named with --volume instead).
bool leftOut(const QString &type)
{
    static const QStringList kTypes =
        QStringLiteral("nfs nfs4 cifs smb3 smbfs ncpfs afs 9p ceph glusterfs fuse.sshfs davfs "
                       "fuse.gvfsd-fuse fuse.rclone iso9660 udf proc sysfs devtmpfs devpts cgroup "
                       "cgroup2 securityfs debugfs tracefs pstore bpf mqueue hugetlbfs configfs fusectl "
                       "binfmt_misc autofs efivarfs nsfs overlay squashfs tmpfs")
            .split(u' ');
    return kTypes.contains(type);
}

// mountinfo escapes blanks and a few other characters as \ooo.
QString unescape(const QString &field)
{
    QByteArray out;
    const QByteArray in = field.toUtf8();
    for (qsizetype k = 0; k < in.size(); ++k) {
        if (in[k] == '\\' && k + 3 < in.size()) {
            bool ok = false;
            const int value = in.mid(k + 1, 3).toInt(&ok, 8);
            if (ok && value < 256) {
                out.append(char(value));
                k += 3;
                continue;
            }
        }
        out.append(in[k]);
    }
    return QString::fromUtf8(out);
}

// Opens without blocking (a pipe with no writer would hang a plain open), then checks what was opened,
// so nothing changes between the check and the read.
bool readRegularFile(const QString &path, const std::function<bool(qint64)> &sizeAllowed, QByteArray &bytes)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat status
    {};
    bool ok = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && sizeAllowed(qint64(status.st_size));
    if (ok) {
        bytes.resize(qsizetype(status.st_size));
        qint64 done = 0;
        while (ok && done < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + done, size_t(bytes.size() - done));
            if (n < 0 && errno == EINTR)
                continue;
            ok = n > 0;
            done += ok ? n : 0;
        }
        // A file that grew while it was read is not the file whose size was checked.
        char extra = 0;
        ok = ok && ::read(fd, &extra, 1) == 0;
    }
    ::close(fd);
    if (!ok)
        bytes.clear();
    return ok;
}

bool holdsDataFolder(const QString &root)
{
    return !root.isEmpty() && QFileInfo(dataFolder(root)).isDir();
}

} // namespace

QString dataFolder(const QString &root)
{
    QString folder = root;
    if (!folder.endsWith(u'/'))
        folder += u'/';
    return folder + QStringLiteral(".system/data/");
}

QStringList candidateMounts(const QString &mountInfo)
{
    QStringList mounts;
    const QStringList lines = mountInfo.split(u'\n', Qt::SkipEmptyParts);
    for (const QString &line : lines) {
        // id parent major:minor root mount-point options [optional fields] - type source super-options
        const QStringList fields = line.split(u' ', Qt::SkipEmptyParts);
        const qsizetype dash = fields.indexOf(QStringLiteral("-"));
        if (fields.size() < 5 || dash < 6 || dash + 1 >= fields.size())
            continue;
        if (leftOut(fields[dash + 1]))
            continue;
        const QString mount = unescape(fields[4]);
        if (!mounts.contains(mount))
            mounts.append(mount);
    }
    std::sort(mounts.begin(), mounts.end(), std::greater<QString>());
    return mounts;
}

QString FindDataVolumeIn(const QStringList &mounts)
{
    for (const QString &mount : mounts) {
        if (holdsDataFolder(mount))
            return mount;
    }
    return {};
}

QString FindDataVolume(const QString &named)
{
    QString root = named;
    if (root.isEmpty()) {
        if (const std::optional<Settings> settings = Settings::openForReading())
            root = settings->readString(SettingsKeys::kDr5Volume);
    }
    if (!root.isEmpty())
        return holdsDataFolder(root) ? root : QString();
    QFile file(QStringLiteral("/proc/self/mountinfo"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return FindDataVolumeIn(candidateMounts(QString::fromUtf8(file.readAll())));
}

bool ReadDeviceData(const QString &path, QByteArray &bytes)
{
    return readRegularFile(
        path, [](qint64 size) { return size == kDeviceDataSize; }, bytes);
}

bool ReadFlashData(const QString &path, QByteArray &bytes)
{
    return readRegularFile(
        path, [](qint64 size) { return size <= kFlashDataMaxSize && size % kFlashPageSize == 0; }, bytes);
}

bool DataVolumePresent(const QString &root)
{
    if (root.isEmpty())
        return false;
    QString folder = root;
    if (!folder.endsWith(u'/'))
        folder += u'/';
    return QFileInfo(folder + QStringLiteral(".system")).isDir();
}

bool DataFilesPresent(const QString &root)
{
    const QString folder = dataFolder(root);
    return !root.isEmpty() && QFileInfo::exists(folder + QStringLiteral("flash.data")) &&
           QFileInfo::exists(folder + QStringLiteral("device.data"));
}

} // namespace Dr5Volume
