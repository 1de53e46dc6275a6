/*
 * Implements the test file helpers over QFile and POSIX lstat, and adds two scoped switches built
 * on process-wide hooks. UnreadableFile installs an AtomicFile read fault for one absolute path
 * and clears the hook when destroyed. CompressionFails turns Deflate's compression failure on and
 * off in the same way.
 */
#include "TestFiles.h"

#include "AtomicFile.h"
#include "Deflate.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace TestFiles {

bool write(const QString &path, const QByteArray &data)
{
    // Missing parent folders are created first. The call fails if the file cannot be opened or if
    // fewer bytes are written than given.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

bool touch(const QString &path)
{
    return write(path, QByteArray());
}

QByteArray read(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

Stamp stamp(const QString &path)
{
    struct stat st;
    // lstat stamps a symbolic link itself rather than its target; on failure every field of the
    // stamp stays zero.
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    const auto ns = [](const timespec &t) {
        // For example, 2 s and 5 ns give 2000000005.
        return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
    };
    return {quint64(st.st_dev), quint64(st.st_ino), ns(st.st_mtim), ns(st.st_ctim)};
}

bool isLockFile(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    // For example, ".nrdlm-abc.lock" matches, while "nrdlm-abc.lock" does not.
    return name.startsWith(QLatin1String(".nrdlm-")) && name.endsWith(QLatin1String(".lock"));
}

UnreadableFile::UnreadableFile(const QString &path)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    // Comparing absolute paths makes relative and absolute spellings of the same file match.
    AtomicFile::setReadFaultForTesting(
        [absolute](const QString &p) { return QFileInfo(p).absoluteFilePath() == absolute; });
}

UnreadableFile::~UnreadableFile()
{
    AtomicFile::setReadFaultForTesting({});
}

CompressionFails::CompressionFails()
{
    Deflate::failCompressionForTesting(true);
}

CompressionFails::~CompressionFails()
{
    Deflate::failCompressionForTesting(false);
}

} // namespace TestFiles
