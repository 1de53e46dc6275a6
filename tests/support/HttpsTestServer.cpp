/*
 * Runs an httplib server on loopback for tests. The constructor writes its own CA certificate to a
 * temporary PEM file. It then builds either a TLS server whose certificate that CA issued for the
 * configured names, or a plain server. A pre-routing handler records every request into m_requests
 * under m_mutex, because the server thread writes the list while the test thread reads it. start()
 * binds an ephemeral port, runs the listen loop on m_thread and waits until it runs; the
 * destructor stops the server and joins the thread.
 */
#include "HttpsTestServer.h"

#include <QFile>

#include <openssl/ssl.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

HttpsTestServer::HttpsTestServer() : HttpsTestServer(Options()) {}

HttpsTestServer::HttpsTestServer(const Options &options) : m_options(options)
{
    m_caFile = m_dir.filePath(QStringLiteral("test-ca.pem"));
    QFile file(m_caFile);
    // Failing to write the CA file throws, so a constructed server always has a file that caFile()
    // can hand to clients.
    if (!file.open(QIODevice::WriteOnly) || file.write(m_ca.certificatePem()) < 0)
        throw std::runtime_error("cannot write the test CA file");
    file.close();

    if (options.tls) {
        const TestCertificateAuthority::Issued issued =
            m_ca.issueServer(options.dnsNames, options.ipAddresses);
        // The flags and the issued certificate are captured by value, so the callback holds its
        // own copies.
        const bool tls13Only = options.tls13Only;
        const bool tls11AtMost = options.tls11AtMost;
        m_server = std::make_unique<httplib::SSLServer>([issued, tls13Only, tls11AtMost](SSL_CTX &context) {
            // The minimum is TLS 1.2, or 1.3 with tls13Only. tls11AtMost overrides it to 1.0–1.1
            // and lowers OpenSSL's security level, so the old ciphers are accepted.
            SSL_CTX_set_min_proto_version(&context, tls13Only ? TLS1_3_VERSION : TLS1_2_VERSION);
            if (tls11AtMost) {
                SSL_CTX_set_min_proto_version(&context, TLS1_VERSION);
                SSL_CTX_set_max_proto_version(&context, TLS1_1_VERSION);
                SSL_CTX_set_security_level(&context, 0);
                SSL_CTX_set_cipher_list(&context, "DEFAULT:@SECLEVEL=0");
            }
            // A false result leaves the server invalid, which start() reports by throwing.
            return SSL_CTX_use_certificate(&context, issued.certificate.get()) == 1 &&
                   SSL_CTX_use_PrivateKey(&context, issued.key.get()) == 1;
        });
    } else {
        m_server = std::make_unique<httplib::Server>();
    }
    // Runs before any route handler. Returning Unhandled lets routing go on as usual. Header names
    // are lower-cased, and a repeated header keeps only its last value in the map.
    m_server->set_pre_routing_handler([this](const httplib::Request &request, httplib::Response &) {
        Request seen;
        seen.method = QByteArray::fromStdString(request.method);
        seen.path = QString::fromStdString(request.path);
        seen.target = QByteArray::fromStdString(request.target);
        for (const auto &[name, value] : request.params)
            seen.query.addQueryItem(QString::fromStdString(name), QString::fromStdString(value));
        for (const auto &[name, value] : request.headers)
            seen.headers.insert(QByteArray::fromStdString(name).toLower(), QByteArray::fromStdString(value));
        std::lock_guard lock(m_mutex);
        m_requests.append(seen);
        return httplib::Server::HandlerResponse::Unhandled;
    });
}

HttpsTestServer::~HttpsTestServer()
{
    // Stopping first ends the listen loop, so the join can return.
    m_server->stop();
    if (m_thread.joinable())
        m_thread.join();
}

void HttpsTestServer::start()
{
    if (!m_server->is_valid())
        throw std::runtime_error("the test server's TLS set-up failed");
    // Asks for any free port; a result of 0 or less is a bind failure.
    m_port = m_server->bind_to_any_port("127.0.0.1");
    if (m_port <= 0)
        throw std::runtime_error("the test server cannot bind a loopback port");
    m_thread = std::thread([this] { m_server->listen_after_bind(); });
    // A server stopped before its loop runs would not notice, and the destructor would wait forever.
    while (!m_server->is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

QUrl HttpsTestServer::url(const QString &pathAndQuery) const
{
    return url(QStringLiteral("127.0.0.1"), pathAndQuery);
}

QUrl HttpsTestServer::url(const QString &host, const QString &pathAndQuery) const
{
    const QString scheme = m_options.tls ? QStringLiteral("https") : QStringLiteral("http");
    return QUrl(scheme + QStringLiteral("://") + host + u':' + QString::number(m_port) + pathAndQuery);
}

QList<HttpsTestServer::Request> HttpsTestServer::requests() const
{
    std::lock_guard lock(m_mutex);
    // Returns a copy taken under the lock, so callers never see the list change.
    return m_requests;
}

int HttpsTestServer::requestCount() const
{
    std::lock_guard lock(m_mutex);
    return int(m_requests.size());
}

int HttpsTestServer::unusedPort()
{
    // Binding to port 0 (the zeroed address) lets the system choose a port; getsockname reads it
    // back and the socket is closed, so nothing listens there. Any failure returns -1.
    const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = -1;
    if (probe >= 0 && ::bind(probe, reinterpret_cast<sockaddr *>(&address), length) == 0 &&
        ::getsockname(probe, reinterpret_cast<sockaddr *>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    if (probe >= 0)
        ::close(probe);
    return port;
}
