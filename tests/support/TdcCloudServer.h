#pragma once

#include "HttpsTestServer.h"
#include "TdcContainerBuilder.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

// A stand-in for the TDC-3 cloud log server on 127.0.0.1: registers units and hands out a token, then
// serves each unit's dives from the number the query asks for (204 when there are none), in the
// container the real server sends. Switches make it answer 204, an empty 200, 401, 404, 500, redirect
// every request once to another path, or send a given body.
class TdcCloudServer
{
public:
    enum class Answer { Normal, NoContent, Empty200, Unauthorized, NotFound, ServerError, Body };

    explicit TdcCloudServer(const HttpsTestServer::Options &options = {});

    void addDive(const QString &serial, int number, const QByteArray &deviceLog);
    void setConfig(const QString &serial, const QByteArray &payload);
    void setAnswer(Answer answer, const QByteArray &body = {});
    // Requests to the usual path are sent on to /moved/isapi/divelogdb.nrlm, where the server also answers.
    void setRedirect(bool on);
    // What a registration answers after "token="; by default a fresh 32-character token.
    void setRegistrationAnswer(const QByteArray &answer);
    void setToken(const QString &token); // as if registered before
    // Runs on the server's thread as each request arrives, before it is answered.
    void setOnRequest(std::function<void()> hook);

    QString token() const;
    QStringList registeredUnits() const;
    QStringList registeredNames() const;

    HttpsTestServer &https() { return *m_server; }
    QUrl baseUrl() const { return m_server->url(QStringLiteral("/")); }
    QString caFile() const { return m_server->caFile(); }
    QList<HttpsTestServer::Request> requests() const { return m_server->requests(); }

private:
    void handle(const httplib::Request &request, httplib::Response &response);

    std::unique_ptr<HttpsTestServer> m_server;
    mutable std::mutex m_mutex;
    std::map<QString, std::map<int, QByteArray>> m_dives;
    std::map<QString, QByteArray> m_configs;
    Answer m_answer = Answer::Normal;
    QByteArray m_body;
    bool m_redirect = false;
    std::optional<QByteArray> m_registrationAnswer;
    QString m_token;
    std::function<void()> m_onRequest;
    QStringList m_units;
    QStringList m_names;
};
