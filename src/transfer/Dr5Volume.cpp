#include "Dr5Volume.h"

#include "Settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <set>

namespace Dr5Volume {

namespace {

// Network and optical file systems are never a device volume; neither are the kernel's own.
bool leftOut(const QString &type)
{
    static const std::set<QString> kTypes = {
        QStringLiteral("nfs"),       QStringLiteral("nfs4"),       QStringLiteral("cifs"),
        QStringLiteral("smb3"),      QStringLiteral("smbfs"),      QStringLiteral("ncpfs"),
        QStringLiteral("afs"),       QStringLiteral("9p"),         QStringLiteral("ceph"),
        QStringLiteral("glusterfs"), QStringLiteral("fuse.sshfs"), QStringLiteral("davfs"),
        QStringLiteral("iso9660"),   QStringLiteral("udf"),        QStringLiteral("proc"),
        QStringLiteral("sysfs"),     QStringLiteral("devtmpfs"),   QStringLiteral("devpts"),
        QStringLiteral("cgroup"),    QStringLiteral("cgroup2"),    QStringLiteral("securityfs"),
        QStringLiteral("debugfs"),   QStringLiteral("tracefs"),    QStringLiteral("pstore"),
        QStringLiteral("bpf"),       QStringLiteral("mqueue"),     QStringLiteral("hugetlbfs"),
        QStringLiteral("configfs"),  QStringLiteral("fusectl"),    QStringLiteral("binfmt_misc"),
        QStringLiteral("autofs"),    QStringLiteral("efivarfs"),   QStringLiteral("nsfs"),
        QStringLiteral("overlay"),   QStringLiteral("squashfs"),   QStringLiteral("tmpfs"),
    };
    return kTypes.count(type) > 0;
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
            root = settings->readString(QString::fromLatin1(kVolumeSetting));
    }
    if (!root.isEmpty())
        return holdsDataFolder(root) ? root : QString();
    QFile file(QStringLiteral("/proc/self/mountinfo"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return FindDataVolumeIn(candidateMounts(QString::fromUtf8(file.readAll())));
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
