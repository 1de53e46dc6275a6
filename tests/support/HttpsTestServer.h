#pragma once

#include "TestCertificateAuthority.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QTemporaryDir>
#include <QUrl>
#include <QUrlQuery>

#include <httplib.h>

#include <memory>
#include <mutex>
#include <thread>

// A real HTTPS (or plain HTTP) server on 127.0.0.1 with an ephemeral port, served from its own thread.
// Its certificate is signed by a CA made for this server; a client trusts it only when given caFile().
// Register handlers on server() first, then start(); the destructor stops the server.
class HttpsTestServer
{
public:
    struct Options
    {
        bool tls = true;
        QStringList dnsNames = {QStringLiteral("localhost")};
        QStringList ipAddresses = {QStringLiteral("127.0.0.1")};
        bool tls13Only = false;
        bool tls11AtMost = false; // TLS 1.0 and 1.1 only, with the weak ciphers they need
    };

    // What reached the server, recorded before any handler runs.
    struct Request
    {
        QByteArray method;
        QString path;
        QUrlQuery query;
        QByteArray target;                    // path and query as sent, still percent-encoded
        QMap<QByteArray, QByteArray> headers; // names in lower case
    };

    HttpsTestServer();
    explicit HttpsTestServer(const Options &options);
    ~HttpsTestServer();
    HttpsTestServer(const HttpsTestServer &) = delete;
    HttpsTestServer &operator=(const HttpsTestServer &) = delete;

    httplib::Server &server() { return *m_server; }
    void start();

    int port() const { return m_port; }
    // The server's address with the given path (and query), e.g. url("/page?x=1").
    QUrl url(const QString &pathAndQuery = QStringLiteral("/")) const;
    QUrl url(const QString &host, const QString &pathAndQuery) const;
    // The CA certificate as a PEM file that lives as long as the server.
    QString caFile() const { return m_caFile; }

    QList<Request> requests() const;
    int requestCount() const;

    // A loopback port nothing listens on (bound once, then released).
    static int unusedPort();

private:
    Options m_options;
    TestCertificateAuthority m_ca;
    QTemporaryDir m_dir;
    QString m_caFile;
    std::unique_ptr<httplib::Server> m_server;
    std::thread m_thread;
    int m_port = -1;
    mutable std::mutex m_mutex;
    QList<Request> m_requests;
};
