/*
 * Wraps an HttpsTestServer that the constructor starts, with one handler on both the usual and the
 * moved path. Setters on the test thread and handle() on the server thread share all state under
 * m_mutex. handle() runs the hook, then in order applies the redirect, the canned answers,
 * registration and the token check. Last, it collects dives and configurations for the requested
 * registered units into one TdcContainerBuilder body. Each registration replaces the unit list and
 * the token.
 */
#include "TdcCloudServer.h"

#include <QUuid>

namespace {
const std::string kPath = "/isapi/divelogdb.nrlm";
const std::string kMovedPath = "/moved/isapi/divelogdb.nrlm";
} // namespace

TdcCloudServer::TdcCloudServer(const HttpsTestServer::Options &options)
    : m_server(std::make_unique<HttpsTestServer>(options))
{
    const auto handler = [this](const httplib::Request &request, httplib::Response &response) {
        handle(request, response);
    };
    m_server->server().Get(kPath, handler);
    m_server->server().Get(kMovedPath, handler);
    // Both routes are registered before start(), as HttpsTestServer needs, so the server already
    // answers when the constructor returns.
    m_server->start();
}

void TdcCloudServer::addDive(const QString &serial, int number, const QByteArray &deviceLog)
{
    std::lock_guard lock(m_mutex);
    // Adding the same serial and number again replaces the earlier log.
    m_dives[serial][number] = deviceLog;
}

void TdcCloudServer::setConfig(const QString &serial, const QByteArray &payload)
{
    std::lock_guard lock(m_mutex);
    m_configs[serial] = payload;
}

void TdcCloudServer::setAnswer(Answer answer, const QByteArray &body)
{
    std::lock_guard lock(m_mutex);
    m_answer = answer;
    m_body = body;
}

void TdcCloudServer::setRedirect(bool on)
{
    std::lock_guard lock(m_mutex);
    m_redirect = on;
}

void TdcCloudServer::setRegistrationAnswer(const QByteArray &answer)
{
    std::lock_guard lock(m_mutex);
    m_registrationAnswer = answer;
}

void TdcCloudServer::setToken(const QString &token)
{
    std::lock_guard lock(m_mutex);
    m_token = token;
}

QString TdcCloudServer::token() const
{
    std::lock_guard lock(m_mutex);
    return m_token;
}

QStringList TdcCloudServer::registeredUnits() const
{
    std::lock_guard lock(m_mutex);
    return m_units;
}

QStringList TdcCloudServer::registeredNames() const
{
    std::lock_guard lock(m_mutex);
    return m_names;
}

void TdcCloudServer::setOnRequest(std::function<void()> hook)
{
    std::lock_guard lock(m_mutex);
    m_onRequest = std::move(hook);
}

void TdcCloudServer::handle(const httplib::Request &request, httplib::Response &response)
{
    std::function<void()> hook;
    {
        std::lock_guard lock(m_mutex);
        // The hook is copied under the lock and called after releasing it, so a hook that calls
        // the setters (which take the same mutex) does not deadlock.
        hook = m_onRequest;
    }
    if (hook)
        hook();
    std::lock_guard lock(m_mutex);
    // Only the usual path is redirected, so the follow-up request to the moved path is answered
    // normally.
    if (m_redirect && request.path == kPath) {
        const std::string query =
            request.target.substr(std::min(request.target.size(), request.target.find('?')));
        response.set_redirect(kMovedPath + query, 302);
        return;
    }
    // Canned answers come before registration and the token check, so they apply to every request.
    switch (m_answer) {
    case Answer::NoContent:
        response.status = 204;
        return;
    case Answer::Empty200:
        response.status = 200;
        return;
    case Answer::Unauthorized:
        response.status = 401;
        return;
    case Answer::NotFound:
        response.status = 404;
        return;
    case Answer::ServerError:
        response.status = 500;
        return;
    case Answer::Body:
        response.set_content(m_body.toStdString(), "application/octet-stream");
        return;
    case Answer::Normal:
        break;
    }

    const auto param = [&request](const std::string &name) {
        return QString::fromStdString(request.get_param_value(name));
    };
    // Registration reads units, then sn_1…sn_N and name_1…name_N. A missing or non-numeric units
    // parameter gives 0 and empties both lists.
    if (request.has_param("register")) {
        const int count = param("units").toInt();
        m_units.clear();
        m_names.clear();
        for (int i = 1; i <= count; ++i) {
            m_units.append(param("sn_" + std::to_string(i)));
            m_names.append(param("name_" + std::to_string(i)));
        }
        m_token = QUuid::createUuid().toString(QUuid::Id128);
        // setRegistrationAnswer changes only what is sent; m_token stays the fresh token, and only
        // it passes the check below.
        const QByteArray answer = m_registrationAnswer.value_or(m_token.toLatin1());
        response.set_content("token=" + answer.toStdString(), "text/plain");
        return;
    }
    // With no registration and no setToken, every fetch gets 401.
    if (m_token.isEmpty() || param("user_token") != m_token) {
        response.status = 401;
        return;
    }
    TdcContainerBuilder container;
    bool any = false;
    for (const QString &serial : std::as_const(m_units)) {
        if (!request.has_param(serial.toStdString()))
            continue;
        // The parameter named by the serial gives the first dive wanted: with dives 1, 2 and 3
        // stored, "4711=2" returns 2 and 3, in ascending order from the map.
        const int from = param(serial.toStdString()).toInt();
        std::vector<TdcContainerBuilder::Dive> dives;
        for (const auto &[number, log] : m_dives[serial]) {
            if (number >= from)
                dives.push_back({number, log});
        }
        if (!dives.empty()) {
            container.log(serial, dives);
            any = true;
        }
        // A unit's configuration is sent whenever the unit is requested, whatever number was asked
        // for.
        if (m_configs.count(serial)) {
            container.cfg(serial, m_configs[serial]);
            any = true;
        }
    }
    // 204 when no requested unit has dives at or past its number and none has a configuration.
    if (!any) {
        response.status = 204;
        return;
    }
    const QByteArray body = container.build();
    response.set_content(body.toStdString(), "application/octet-stream");
}
