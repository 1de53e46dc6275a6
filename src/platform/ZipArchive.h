#pragma once

#include <QString>

#include <functional>
#include <optional>

struct zip;

// Zip archives through libzip. The writer adds files under a name of their own and writes the archive
// on close into a temporary file beside it (ARCHIVE.XXXXXX), which replaces the archive in one step
// once it is on disk; the reader streams entries out, so nothing an archive merely claims about its
// sizes is ever allocated.
class ZipWriter
{
public:
    ZipWriter() = default;
    ~ZipWriter(); // an archive not closed is discarded
    ZipWriter(const ZipWriter &) = delete;
    ZipWriter &operator=(const ZipWriter &) = delete;

    // Opens the archive, creating it when missing; the entries of an existing one stay.
    bool open(const QString &path, QString *error);
    // The file's content is read when the archive is closed. An entry of the same name is replaced.
    bool addFile(const QString &sourcePath, const QString &entryName, QString *error);
    // Writes the archive; progress gets the fraction written, 0 to 1. An archive without any entry is
    // written as an empty archive rather than left out.
    bool close(QString *error, const std::function<void(double)> &progress = {});

private:
    // A new file beside the archive; with copyArchive, holding the archive as it is.
    bool startTemporary(bool copyArchive, QString *error);
    void dropTemporary();

    zip *m_zip = nullptr;
    QString m_path;
    QString m_temporary; // ours until it replaces the archive
};

class ZipReader
{
public:
    ZipReader() = default;
    ~ZipReader();
    ZipReader(const ZipReader &) = delete;
    ZipReader &operator=(const ZipReader &) = delete;

    // Refuses an archive whose directory is inconsistent.
    bool open(const QString &path, QString *error);
    int count() const;

    struct Entry
    {
        QString name; // as stored, folders included
        bool symbolicLink = false;
    };
    Entry entry(int index) const;
    // The size the entry claims; nothing when the archive does not say.
    std::optional<quint64> declaredSize(int index) const;
    enum class Extracted { Done, TooLarge, Failed };
    // Writes the entry's content to a new file at target, checking its CRC. An entry that turns out
    // larger than maxSize while it is read is cut off there: TooLarge, and no file is left.
    Extracted extract(int index, const QString &target, quint64 maxSize, QString *error) const;
    // Whether the file at path holds exactly the entry's content; nothing when the entry cannot be read.
    std::optional<bool> sameContent(int index, const QString &path, QString *error) const;

private:
    zip *m_zip = nullptr;
    QString m_path;
};
