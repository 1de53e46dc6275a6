#pragma once

#include "HttpsTestServer.h"

#include <QByteArray>
#include <QList>
#include <QStringList>

#include <functional>
#include <mutex>
#include <string>

// Plays the online dive database on a test server: a GET of the submit page answers "OK" (or what
// setCheckAnswer gives), a POST keeps the archive and answers what the answer function makes of it
// (by default the archive's size, as the real server does).
class DiveDatabaseStandIn
{
public:
    static constexpr const char *kPath = "/script/live_graph/";

    struct Reply
    {
        int status = 200;
        std::string body;
    };
    // archive: the posted bytes; number: 0 for the first POST.
    using Answer = std::function<Reply(const QByteArray &archive, int number)>;

    // Registers the handlers; call before server.start().
    explicit DiveDatabaseStandIn(HttpsTestServer &server);

    void setAnswer(Answer answer);
    void setCheckAnswer(const std::string &body);

    QList<QByteArray> archives() const;
    int checks() const;

    // The entry names of a zip archive, in archive order, and one entry's content.
    static QStringList entryNames(const QByteArray &archive);
    static QByteArray entry(const QByteArray &archive, const QString &name);

private:
    mutable std::mutex m_mutex;
    Answer m_answer;
    std::string m_checkAnswer = "OK";
    QList<QByteArray> m_archives;
    int m_checks = 0;
};
