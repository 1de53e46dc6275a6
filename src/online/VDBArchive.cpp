/*
 * Writes a zip archive with libzip: any old file is removed, a new one is created exclusively,
 * each entry is added from its in-memory bytes, and zip_close commits everything. On any failure
 * the half-built archive is discarded and libzip's message goes to error.
 */
#include "VDBArchive.h"

#include <QFile>

#include <zip.h>

namespace VDBArchive {
namespace {

// The message is read before zip_discard, because discarding frees the archive it comes from.
bool failed(zip_t *archive, QString *error)
{
    if (error)
        *error = QString::fromLocal8Bit(zip_strerror(archive));
    zip_discard(archive);
    return false;
}

} // namespace

bool Write(const QString &path, const QList<Entry> &entries, QString *error)
{
    // ZIP_EXCL makes zip_open fail when the file exists, so an old one is removed first.
    QFile::remove(path);
    int code = 0;
    zip_t *archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_EXCL, &code);
    if (!archive) {
        zip_error_t zipError;
        zip_error_init_with_code(&zipError, code);
        if (error)
            *error =
                QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(zip_error_strerror(&zipError)));
        zip_error_fini(&zipError);
        return false;
    }
    // zip_file_add fails on a name already in the archive, so entry names must be unique.
    for (const auto &[name, content] : entries) {
        // The archive is written before the contents go away, so libzip may use them in place.
        zip_source_t *source =
            zip_source_buffer(archive, content.constData(), zip_uint64_t(content.size()), 0);
        if (!source)
            return failed(archive, error);
        if (zip_file_add(archive, name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8) < 0) {
            // A source that was not added still belongs to the caller and is freed here; once
            // added, the archive owns it.
            zip_source_free(source);
            return failed(archive, error);
        }
    }
    // A failed close leaves the archive open, so it still has to be discarded.
    if (zip_close(archive) != 0)
        return failed(archive, error);
    return true;
}

} // namespace VDBArchive
