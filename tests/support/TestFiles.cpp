#include "TestFiles.h"

#include "AtomicFile.h"
#include "Deflate.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace TestFiles {

bool write(const QString &path, const QByteArray &data)
{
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

UnreadableFile::UnreadableFile(const QString &path)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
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
