#include "AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSaveFile>

namespace AtomicFile {
namespace {

struct ReadFault
{
    QMutex mutex;
    std::function<bool(const QString &)> fault;
};

ReadFault &readFault()
{
    static ReadFault instance;
    return instance;
}

bool faulted(const QString &path)
{
    ReadFault &f = readFault();
    QMutexLocker lock(&f.mutex);
    return f.fault && f.fault(path);
}

} // namespace

bool write(const QString &path, QByteArrayView data, QString *error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(data.data(), data.size()) != data.size() ||
        !file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

bool read(const QString &path, QByteArray &data, QString *error, qint64 maxSize)
{
    if (faulted(path)) {
        if (error)
            *error = QStringLiteral("Input/output error");
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    // The size is checked again on the bytes read: the file may grow meanwhile.
    const auto tooLarge = [&] {
        if (error)
            *error = QStringLiteral("it is larger than %1 bytes").arg(maxSize);
        return false;
    };
    if (maxSize >= 0 && file.size() > maxSize)
        return tooLarge();
    data = maxSize >= 0 ? file.read(maxSize + 1) : file.readAll();
    if (file.error() != QFileDevice::NoError) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return maxSize < 0 || data.size() <= maxSize || tooLarge();
}

ReadResult readIfExists(const QString &path, QByteArray &data, QString *error)
{
    data.clear();
    const QFileInfo info(path);
    // A link that leads nowhere is there all the same: writing would replace it.
    if (!info.exists() && !info.isSymLink())
        return ReadResult::Missing;
    QString reason;
    if (info.isDir())
        reason = QStringLiteral("it is a folder");
    else if (read(path, data, &reason))
        return ReadResult::Read;
    data.clear();
    if (error)
        *error = QStringLiteral("%1 cannot be read: %2").arg(QDir::toNativeSeparators(path), reason);
    return ReadResult::Failed;
}

bool canRead(const QString &path, QString *error)
{
    QFile file(path);
    const bool fault = faulted(path);
    if (!fault && file.open(QIODevice::ReadOnly))
        return true;
    if (error)
        *error = QStringLiteral("%1 cannot be read: %2")
                     .arg(QDir::toNativeSeparators(path),
                          fault ? QStringLiteral("Input/output error") : file.errorString());
    return false;
}

void setReadFaultForTesting(std::function<bool(const QString &path)> fault)
{
    ReadFault &f = readFault();
    QMutexLocker lock(&f.mutex);
    f.fault = std::move(fault);
}

} // namespace AtomicFile
