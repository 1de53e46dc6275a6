/*
 * Stands in for the dive database service on an HTTPS test server. A GET on kPath counts a check
 * and returns the configured check body. A POST on kPath records its body as an archive and
 * replies. Handlers run on server threads, so shared fields are touched only under m_mutex, and
 * entryNames and entry open a recorded archive with libzip from memory.
 */
#include "DiveDatabaseStandIn.h"

#include <zip.h>

#include <memory>

namespace {

using Archive = std::unique_ptr<zip_t, void (*)(zip_t *)>;

// Opens the bytes in place, so they must outlive the archive. A successful open makes the archive
// own the source, so the source is freed here only when opening failed. Any error yields an empty
// handle, and zip_discard closes without writing.
Archive openArchive(const QByteArray &bytes)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t *source = zip_source_buffer_create(bytes.constData(), zip_uint64_t(bytes.size()), 0, &error);
    zip_t *archive = source ? zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr;
    if (source && !archive)
        zip_source_free(source);
    zip_error_fini(&error);
    return Archive(archive, zip_discard);
}

} // namespace

DiveDatabaseStandIn::DiveDatabaseStandIn(HttpsTestServer &server)
{
    server.server().Get(kPath, [this](const httplib::Request &, httplib::Response &res) {
        std::lock_guard lock(m_mutex);
        ++m_checks;
        res.set_content(m_checkAnswer, "text/plain");
    });
    server.server().Post(kPath, [this](const httplib::Request &req, httplib::Response &res) {
        const QByteArray archive(req.body.data(), qsizetype(req.body.size()));
        Answer answer;
        int number = 0;
        {
            std::lock_guard lock(m_mutex);
            number = int(m_archives.size());
            m_archives.append(archive);
            answer = m_answer;
        }
        // The answer runs after the lock is released, and number is this upload's zero-based
        // position. Without an answer, the reply is 200 with the archive size as text.
        const Reply reply = answer ? answer(archive, number) : Reply{200, std::to_string(archive.size())};
        res.status = reply.status;
        res.set_content(reply.body, "text/plain");
    });
}

void DiveDatabaseStandIn::setAnswer(Answer answer)
{
    std::lock_guard lock(m_mutex);
    m_answer = std::move(answer);
}

void DiveDatabaseStandIn::setCheckAnswer(const std::string &body)
{
    std::lock_guard lock(m_mutex);
    m_checkAnswer = body;
}

QList<QByteArray> DiveDatabaseStandIn::archives() const
{
    std::lock_guard lock(m_mutex);
    return m_archives;
}

int DiveDatabaseStandIn::checks() const
{
    std::lock_guard lock(m_mutex);
    return m_checks;
}

QStringList DiveDatabaseStandIn::entryNames(const QByteArray &archive)
{
    QStringList names;
    const Archive zip = openArchive(archive);
    if (!zip)
        return names;
    const zip_int64_t count = zip_get_num_entries(zip.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i)
        names << QString::fromUtf8(zip_get_name(zip.get(), zip_uint64_t(i), 0));
    return names;
}

QByteArray DiveDatabaseStandIn::entry(const QByteArray &archive, const QString &name)
{
    const Archive zip = openArchive(archive);
    if (!zip)
        return {};
    zip_stat_t stat;
    // A missing entry, an unknown size or a size over 64 MiB yields an empty array, as does a
    // short read below.
    if (zip_stat(zip.get(), name.toUtf8().constData(), 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE) ||
        stat.size > 64 * 1024 * 1024)
        return {};
    std::unique_ptr<zip_file_t, int (*)(zip_file_t *)> file(
        zip_fopen(zip.get(), name.toUtf8().constData(), 0), zip_fclose);
    QByteArray content(qsizetype(stat.size), '\0');
    if (!file || zip_fread(file.get(), content.data(), stat.size) != zip_int64_t(stat.size))
        return {};
    return content;
}
