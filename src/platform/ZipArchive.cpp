/*
 * Reads and writes zip archives through libzip, turning its error codes into text that names the
 * archive file. ZipWriter copies an existing archive to a new sibling file and lets libzip edit
 * that copy. Only after zip_close does it swap the copy in through AtomicFile, so the archive at
 * the path is replaced in one step. ZipReader opens read-only with consistency checks and streams
 * entries in 64 KiB chunks. It counts the bytes that really come out, never the sizes the
 * directory declares.
 */
#include "ZipArchive.h"

#include "AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <zip.h>

#include <array>
#include <utility>

namespace {

// Only the file name appears in the text, not its folder.
QString zipErrorText(const QString &path, zip_error_t *error)
{
    return QStringLiteral("%1: %2").arg(QFileInfo(path).fileName(),
                                        QString::fromUtf8(zip_error_strerror(error)));
}

// For the bare error codes that zip_open and zip_fclose report; the zip_error_t is set up and torn
// down around the text lookup.
QString openErrorText(const QString &path, int code)
{
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    const QString text = zipErrorText(path, &error);
    zip_error_fini(&error);
    return text;
}

// Always returns false, so callers can write return fail(...) or m_zip || fail(...).
bool fail(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}

// An archive without entries: the end-of-central-directory record alone.
constexpr std::array<char, 22> kEmptyArchive = {'P', 'K', 5, 6};

constexpr zip_uint32_t kFileTypeMask = 0170000;
constexpr zip_uint32_t kSymbolicLink = 0120000;

} // namespace

// A writer dropped before close writes nothing: libzip's changes are discarded and our copy is
// deleted.
ZipWriter::~ZipWriter()
{
    if (m_zip)
        zip_discard(m_zip);
    dropTemporary();
}

void ZipWriter::dropTemporary()
{
    if (!m_temporary.isEmpty())
        QFile::remove(m_temporary);
    m_temporary.clear();
}

bool ZipWriter::startTemporary(bool copyArchive, QString *error)
{
    // Every failure after the temporary exists removes it, so a failed open leaves no partial copy
    // beside the archive.
    const auto failed = [&](const QString &what, const QString &reason) {
        dropTemporary();
        return fail(
            error, QStringLiteral("%1 cannot be %2: %3").arg(QDir::toNativeSeparators(m_path), what, reason));
    };
    // The name of a leftover that the next backup recognises: ARCHIVE and six letters or digits.
    static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QFile out;
    // NewOnly refuses an existing name, so a clash only draws a new suffix. A failure while no
    // file of that name exists means the folder itself refuses the file, so it stops at once.
    // Clashes stop after 101 tries.
    for (int attempt = 0;; ++attempt) {
        QString suffix(6, u'0');
        // sizeof counts the closing NUL, so bounded(62) picks only among the 62 letters and
        // digits.
        for (QChar &c : suffix)
            c = QLatin1Char(kLetters[QRandomGenerator::global()->bounded(int(sizeof(kLetters)) - 1)]);
        out.setFileName(m_path + u'.' + suffix);
        if (out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            break;
        if (!out.exists() || attempt == 100)
            return failed(QStringLiteral("written"), out.errorString());
    }
    m_temporary = out.fileName();
    if (!copyArchive)
        return true;
    QFile in(m_path);
    if (!in.open(QIODevice::ReadOnly))
        return failed(QStringLiteral("read"), in.errorString());
    std::array<char, 65536> buffer;
    for (;;) {
        const qint64 read = in.read(buffer.data(), buffer.size());
        if (read < 0)
            return failed(QStringLiteral("read"), in.errorString());
        if (read == 0)
            break;
        if (out.write(buffer.data(), read) != read)
            return failed(QStringLiteral("written"), out.errorString());
    }
    // The copy takes the archive's permissions, so replacing the archive later keeps its mode.
    if (!out.flush() || !out.setPermissions(in.permissions()))
        return failed(QStringLiteral("written"), out.errorString());
    return true;
}

bool ZipWriter::open(const QString &path, QString *error)
{
    m_path = path;
    // The archive is written under a name of ours beside it and replaces the one there only once it
    // is on disk: the rename libzip makes inside zip_close() does not wait for the disk. The entries
    // of an archive there stay: ours starts as its copy.
    const bool existed = QFileInfo::exists(path);
    if (!startTemporary(existed, error))
        return false;
    int code = 0;
    // Without an archive, the temporary is empty and ZIP_TRUNCATE has libzip start a new archive
    // in it. With one, the copy is opened and its entries are kept.
    m_zip = zip_open(QFile::encodeName(m_temporary).constData(), ZIP_CREATE | (existed ? 0 : ZIP_TRUNCATE),
                     &code);
    if (m_zip)
        return true;
    dropTemporary();
    return fail(error, openErrorText(path, code));
}

bool ZipWriter::addFile(const QString &sourcePath, const QString &entryName, QString *error)
{
    // Start 0 with length -1 takes the whole source file.
    zip_source_t *source = zip_source_file(m_zip, QFile::encodeName(sourcePath).constData(), 0, -1);
    if (!source)
        return fail(error, zipErrorText(m_path, zip_get_error(m_zip)));
    const QByteArray name = entryName.toUtf8();
    if (zip_file_add(m_zip, name.constData(), source, ZIP_FL_OVERWRITE | ZIP_FL_ENC_GUESS) < 0) {
        // libzip takes the source only when the add succeeds, so on failure it is freed here.
        zip_source_free(source);
        return fail(error, zipErrorText(m_path, zip_get_error(m_zip)));
    }
    return true;
}

bool ZipWriter::close(QString *error, const std::function<void(double)> &progress)
{
    // Taken before zip_close, which frees the handle on success.
    const bool empty = zip_get_num_entries(m_zip, 0) == 0;
    if (progress) {
        // The state is the caller's std::function, alive for the whole zip_close call. Progress is
        // reported in steps of 0.01.
        zip_register_progress_callback_with_state(
            m_zip, 0.01,
            [](zip_t *, double done, void *state) {
                (*static_cast<const std::function<void(double)> *>(state))(done);
            },
            nullptr, const_cast<std::function<void(double)> *>(&progress));
    }
    // libzip writes its own temporary file and renames it onto ours.
    if (zip_close(m_zip) < 0) {
        const QString text = zipErrorText(m_path, zip_get_error(m_zip));
        // A failed zip_close leaves the handle open, so it is discarded and cleared to keep the
        // destructor from freeing it again.
        zip_discard(m_zip);
        m_zip = nullptr;
        dropTemporary();
        return fail(error, text);
    }
    m_zip = nullptr;
    // libzip leaves no file for an archive without entries.
    if (empty) {
        // The empty-archive bytes go straight to the path through AtomicFile, and our copy is
        // deleted.
        dropTemporary();
        return AtomicFile::write(m_path, QByteArrayView(kEmptyArchive.data(), kEmptyArchive.size()), error);
    }
    // m_temporary is emptied first so the destructor never deletes that file, whatever replaceWith
    // did with it.
    const QString temporary = std::exchange(m_temporary, QString());
    return AtomicFile::replaceWith(temporary, m_path, error);
}

ZipReader::~ZipReader()
{
    if (m_zip)
        zip_discard(m_zip);
}

bool ZipReader::open(const QString &path, QString *error)
{
    int code = 0;
    m_path = path;
    m_zip = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    // True on success; otherwise the code from zip_open becomes the error text.
    return m_zip || fail(error, openErrorText(path, code));
}

int ZipReader::count() const
{
    const zip_int64_t entries = zip_get_num_entries(m_zip, 0);
    // libzip's -1 on error reads as zero entries.
    return entries > 0 ? int(entries) : 0;
}

ZipReader::Entry ZipReader::entry(int index) const
{
    Entry entry;
    const char *name = zip_get_name(m_zip, zip_uint64_t(index), ZIP_FL_ENC_GUESS);
    entry.name = name ? QString::fromUtf8(name) : QString();
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    // The Unix mode sits in the upper 16 bits of the external attributes. Only entries written on
    // Unix can be marked as links; a failed lookup leaves the entry marked as not a link.
    if (zip_file_get_external_attributes(m_zip, zip_uint64_t(index), 0, &system, &attributes) == 0)
        entry.symbolicLink =
            system == ZIP_OPSYS_UNIX && ((attributes >> 16) & kFileTypeMask) == kSymbolicLink;
    return entry;
}

std::optional<quint64> ZipReader::declaredSize(int index) const
{
    zip_stat_t stat;
    // No size when the stat fails or the size field is not marked valid.
    if (zip_stat_index(m_zip, zip_uint64_t(index), 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE))
        return std::nullopt;
    return quint64(stat.size);
}

ZipReader::Extracted ZipReader::extract(int index, const QString &target, quint64 maxSize,
                                        QString *error) const
{
    zip_file_t *file = zip_fopen_index(m_zip, zip_uint64_t(index), 0);
    if (!file) {
        fail(error, zipErrorText(m_path, zip_get_error(m_zip)));
        return Extracted::Failed;
    }
    // Nothing shows at the target until every byte is on disk; a dropped writer leaves no file.
    AtomicFile::Writer out(target);
    // Closes the entry and leaves the writer uncommitted, so the target never appears.
    const auto abandon = [&](Extracted outcome) {
        zip_fclose(file);
        return outcome;
    };
    if (!out.open()) {
        fail(error, out.errorString());
        return abandon(Extracted::Failed);
    }
    std::array<char, 65536> buffer;
    quint64 total = 0;
    for (;;) {
        const zip_int64_t read = zip_fread(file, buffer.data(), buffer.size());
        if (read < 0) {
            fail(error, zipErrorText(m_path, zip_file_get_error(file)));
            return abandon(Extracted::Failed);
        }
        if (read == 0)
            break;
        // The sizes in the archive's directory may lie; what comes out is what counts.
        total += quint64(read);
        // Checked before the chunk is written, so at most maxSize bytes reach disk. With maxSize
        // 100000, a 65536-byte chunk passes; the next one brings the total to 131072 and stops the
        // extraction unwritten.
        if (total > maxSize)
            return abandon(Extracted::TooLarge);
        if (!out.write(QByteArrayView(buffer.data(), read))) {
            fail(error, out.errorString());
            return abandon(Extracted::Failed);
        }
    }
    // The CRC is checked as the last bytes are read; a mismatch also shows at close.
    if (const int code = zip_fclose(file); code != 0) {
        // zip_fclose returns a bare code, which is why it goes through openErrorText.
        fail(error, openErrorText(m_path, code));
        return Extracted::Failed;
    }
    // Committing only after the entry is closed means a CRC failure at close never leaves a file.
    if (!out.commit()) {
        fail(error, out.errorString());
        return Extracted::Failed;
    }
    return Extracted::Done;
}

std::optional<bool> ZipReader::sameContent(int index, const QString &path, QString *error) const
{
    QFile existing(path);
    zip_stat_t stat;
    // These cases return false, not nothing, and leave error untouched. An unreadable file or a
    // size mismatch settles it without opening the entry.
    if (!existing.open(QIODevice::ReadOnly) || zip_stat_index(m_zip, zip_uint64_t(index), 0, &stat) != 0 ||
        !(stat.valid & ZIP_STAT_SIZE) || stat.size != zip_uint64_t(existing.size()))
        return false;
    zip_file_t *file = zip_fopen_index(m_zip, zip_uint64_t(index), 0);
    if (!file) {
        fail(error, zipErrorText(m_path, zip_get_error(m_zip)));
        return std::nullopt;
    }
    std::array<char, 65536> buffer;
    bool same = true;
    for (;;) {
        const zip_int64_t read = zip_fread(file, buffer.data(), buffer.size());
        if (read < 0) {
            fail(error, zipErrorText(m_path, zip_file_get_error(file)));
            zip_fclose(file);
            return std::nullopt;
        }
        if (read == 0)
            break;
        // A short read from the file compares unequal, so it counts as a difference.
        same = existing.read(read) == QByteArrayView(buffer.data(), read);
        // A difference settles it; an equal entry is read to its end, where the CRC is checked.
        if (!same)
            break;
    }
    if (const int code = zip_fclose(file); code != 0) {
        fail(error, openErrorText(m_path, code));
        return std::nullopt;
    }
    // The sizes already matched, so atEnd only guards against the file having more bytes than were
    // compared.
    return same && existing.atEnd();
}
