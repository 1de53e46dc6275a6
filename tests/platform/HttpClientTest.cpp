#include "HttpClient.h"

#include "HttpsTestServer.h"
#include "ServerSettings.h"
#include "Settings.h"
#include "TestHome.h"

#include <gtest/gtest.h>

#include <curl/curl.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

namespace {

// A client that trusts the test server's CA.
std::unique_ptr<HttpClient> trustingClient(const HttpsTestServer &server)
{
    auto client = std::make_unique<HttpClient>();
    client->setExtraCaFile(server.caFile());
    return client;
}

std::string text(const QByteArray &bytes)
{
    return bytes.toStdString();
}

} // namespace

TEST(HttpClient, GetReturnsBodyCodeAndAddress)
{
    HttpsTestServer server;
    server.server().Get("/page", [](const httplib::Request &, httplib::Response &res) {
        res.set_content("hello diver", "text/plain");
    });
    server.server().Get("/missing", [](const httplib::Request &, httplib::Response &res) {
        res.status = 404;
        res.set_content("not here", "text/plain");
    });
    server.start();
    auto client = trustingClient(server);

    const HttpResult page = client->get(server.url(QStringLiteral("/page?a=1")));
    ASSERT_TRUE(page.ok()) << page.error.toStdString();
    EXPECT_EQ(page.status, 200);
    EXPECT_EQ(text(page.body), "hello diver");
    EXPECT_EQ(page.finalUrl, server.url(QStringLiteral("/page?a=1")));
    EXPECT_EQ(page.redirectCount, 0);
    ASSERT_EQ(server.requestCount(), 1);
    EXPECT_EQ(server.requests()[0].query.queryItemValue(QStringLiteral("a")), QStringLiteral("1"));

    const HttpResult missing = client->get(server.url(QStringLiteral("/missing")));
    EXPECT_TRUE(missing.transferred);
    EXPECT_FALSE(missing.ok());
    EXPECT_EQ(missing.status, 404);
    EXPECT_EQ(text(missing.body), "not here");
    EXPECT_TRUE(missing.error.isEmpty());
}

TEST(HttpClient, PostSendsRawBodyWithoutHeadersAndFormFields)
{
    HttpsTestServer server;
    std::string rawBody, rawType, formName, formNote;
    server.server().Post("/raw", [&](const httplib::Request &req, httplib::Response &res) {
        rawBody = req.body;
        rawType = req.get_header_value("Content-Type");
        res.set_content(std::to_string(req.body.size()), "text/plain");
    });
    server.server().Post("/form", [&](const httplib::Request &req, httplib::Response &res) {
        formName = req.get_param_value("name");
        formNote = req.get_param_value("note");
        res.set_content("OK", "text/plain");
    });
    server.start();
    auto client = trustingClient(server);

    QByteArray archive(70000, '\0');
    for (int i = 0; i < archive.size(); ++i)
        archive[i] = char(i * 7 + (i >> 9));
    const HttpResult raw = client->post(server.url(QStringLiteral("/raw")), archive);
    ASSERT_TRUE(raw.ok()) << raw.error.toStdString();
    EXPECT_EQ(text(raw.body), "70000");
    EXPECT_EQ(rawBody, archive.toStdString());
    EXPECT_EQ(rawType, "");

    const HttpResult form = client->postForm(server.url(QStringLiteral("/form")),
                                             {{QStringLiteral("name"), QStringLiteral("Jörg & Ann")},
                                              {QStringLiteral("note"), QStringLiteral("a=b+c")}});
    ASSERT_TRUE(form.ok()) << form.error.toStdString();
    EXPECT_EQ(formName, "Jörg & Ann");
    EXPECT_EQ(formNote, "a=b+c");
}

TEST(HttpClient, FollowsRedirectChainsUpToFifteen)
{
    HttpsTestServer server;
    server.server().Get(R"(/hop/(\d+))", [](const httplib::Request &req, httplib::Response &res) {
        const int left = std::stoi(req.matches[1]);
        if (left == 0)
            res.set_content("arrived", "text/plain");
        else
            res.set_redirect("/hop/" + std::to_string(left - 1), left % 2 ? 302 : 301);
    });
    server.start();

    struct Case
    {
        int hops;
        int limit;
        bool arrives;
    };
    for (const Case c : {Case{1, 15, true}, Case{15, 15, true}, Case{16, 15, false}, Case{3, 2, false}}) {
        SCOPED_TRACE(testing::Message() << c.hops << " hops, limit " << c.limit);
        auto client = trustingClient(server);
        client->setMaxRedirects(c.limit);
        const HttpResult result = client->get(server.url(QStringLiteral("/hop/%1").arg(c.hops)));
        EXPECT_EQ(result.ok(), c.arrives) << result.error.toStdString();
        if (c.arrives) {
            EXPECT_EQ(text(result.body), "arrived");
            EXPECT_EQ(result.finalUrl, server.url(QStringLiteral("/hop/0")));
            EXPECT_EQ(result.redirectCount, c.hops);
        } else {
            EXPECT_FALSE(result.transferred);
            EXPECT_TRUE(result.error.contains(QStringLiteral("redirects"))) << result.error.toStdString();
        }
    }

    auto noFollow = trustingClient(server);
    noFollow->setFollowRedirects(false);
    const HttpResult first = noFollow->get(server.url(QStringLiteral("/hop/3")));
    EXPECT_TRUE(first.transferred);
    EXPECT_EQ(first.status, 302);
}

TEST(HttpClient, RefusesUntrustedCertificatesAndWrongHostNames)
{
    HttpsTestServer good;
    HttpsTestServer::Options wrongName;
    wrongName.dnsNames = {QStringLiteral("other.example")};
    wrongName.ipAddresses = {QStringLiteral("10.9.8.7")};
    HttpsTestServer misnamed(wrongName);
    for (HttpsTestServer *server : {&good, &misnamed}) {
        server->server().Get("/", [](const httplib::Request &, httplib::Response &res) {
            res.set_content("secret page", "text/plain");
        });
        server->start();
    }

    HttpClient stranger;
    EXPECT_TRUE(stranger.extraCaFile().isEmpty());
    const HttpResult untrusted = stranger.get(good.url());
    EXPECT_FALSE(untrusted.transferred);
    EXPECT_TRUE(untrusted.body.isEmpty());
    EXPECT_FALSE(untrusted.error.isEmpty());

    const HttpResult mismatch = trustingClient(misnamed)->get(misnamed.url());
    EXPECT_FALSE(mismatch.transferred);
    EXPECT_FALSE(mismatch.error.isEmpty());

    // The same server is fine under a name its certificate carries.
    EXPECT_TRUE(trustingClient(good)->get(good.url(QStringLiteral("localhost"), QStringLiteral("/"))).ok());
    EXPECT_EQ(good.requestCount(), 1);
    EXPECT_EQ(misnamed.requestCount(), 0);

    HttpClient badCa;
    badCa.setExtraCaFile(QStringLiteral("/nonexistent/ca.pem"));
    const HttpResult noCa = badCa.get(good.url());
    EXPECT_FALSE(noCa.transferred);
    EXPECT_TRUE(noCa.error.contains(QStringLiteral("CA file"))) << noCa.error.toStdString();
}

TEST(HttpClient, ExtraCaFileComesFromTheSettings)
{
    TestHome home;
    HttpsTestServer server;
    server.server().Get(
        "/", [](const httplib::Request &, httplib::Response &res) { res.set_content("x", "a/b"); });
    server.start();
    Settings::openForWriting().writeString(QStringLiteral("Servers/CAFile"), server.caFile());

    HttpClient client;
    EXPECT_EQ(client.extraCaFile(), server.caFile());
    EXPECT_TRUE(client.get(server.url()).ok());
}

TEST(HttpClient, Tls12OnlyWithCipherList)
{
    HttpsTestServer::Options modernOnly;
    modernOnly.tls13Only = true;
    HttpsTestServer tls13(modernOnly);
    HttpsTestServer tls12;
    for (HttpsTestServer *server : {&tls13, &tls12}) {
        server->server().Get("/", [](const httplib::Request &, httplib::Response &res) {
            res.set_content("x", "text/plain");
        });
        server->start();
    }
    auto client = trustingClient(tls12);
    client->setTls12Only("HIGH");
    EXPECT_TRUE(client->get(tls12.url()).ok());
    client->setExtraCaFile(tls13.caFile());
    EXPECT_FALSE(client->get(tls13.url()).transferred);
    EXPECT_TRUE(trustingClient(tls13)->get(tls13.url()).ok());
}

TEST(HttpClient, WorkEventsForUploadAndDownload)
{
    HttpsTestServer server;
    const std::string big(300000, 'd');
    server.server().Post("/up", [&](const httplib::Request &, httplib::Response &res) {
        res.set_content(big, "application/octet-stream");
    });
    server.start();

    struct Event
    {
        char kind;
        HttpWorkMode mode;
        qint64 value;
    };
    std::vector<Event> events;
    auto client = trustingClient(server);
    client->setWorkEvents({[&](HttpWorkMode m, qint64 n) {
                               events.push_back({'b', m, n});
                           },
                           [&](HttpWorkMode m, qint64 n) {
                               events.push_back({'w', m, n});
                           },
                           [&](HttpWorkMode m) {
                               events.push_back({'e', m, 0});
                           }});
    const QByteArray upload(120000, 'u');
    const HttpResult result = client->post(server.url(QStringLiteral("/up")), upload);
    ASSERT_TRUE(result.ok()) << result.error.toStdString();
    ASSERT_EQ(result.body.size(), qsizetype(big.size()));

    for (const HttpWorkMode mode : {HttpWorkMode::Write, HttpWorkMode::Read}) {
        const qint64 total = mode == HttpWorkMode::Write ? upload.size() : qint64(big.size());
        std::vector<Event> mine;
        for (const Event &e : events)
            if (e.mode == mode)
                mine.push_back(e);
        ASSERT_GE(mine.size(), 3u);
        EXPECT_EQ(mine.front().kind, 'b');
        EXPECT_EQ(mine.front().value, total);
        EXPECT_EQ(mine.back().kind, 'e');
        qint64 last = 0;
        for (size_t i = 1; i + 1 < mine.size(); ++i) {
            EXPECT_EQ(mine[i].kind, 'w');
            EXPECT_GT(mine[i].value, last);
            last = mine[i].value;
        }
        EXPECT_EQ(last, total);
    }
    // Every upload event comes before the answer is read.
    size_t lastWrite = 0, firstRead = events.size();
    for (size_t i = 0; i < events.size(); ++i) {
        if (events[i].mode == HttpWorkMode::Write)
            lastWrite = i;
        else
            firstRead = std::min(firstRead, i);
    }
    EXPECT_LT(lastWrite, firstRead);
}

TEST(HttpClient, CancelEndsARunningTransfer)
{
    HttpsTestServer server;
    server.server().Get("/slow", [](const httplib::Request &, httplib::Response &res) {
        res.set_chunked_content_provider("text/plain", [](size_t offset, httplib::DataSink &sink) {
            if (offset >= 50 * 1000) {
                sink.done();
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            return sink.write(std::string(1000, 's').data(), 1000);
        });
    });
    server.start();
    auto client = trustingClient(server);
    bool stop = false;
    client->setWorkEvents({{}, [&](HttpWorkMode, qint64) { stop = true; }, {}});
    client->setCancelCheck([&] { return stop; });
    const auto started = std::chrono::steady_clock::now();
    const HttpResult result = client->get(server.url(QStringLiteral("/slow")));
    EXPECT_TRUE(result.cancelled);
    EXPECT_FALSE(result.transferred);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));

    auto aborted = trustingClient(server);
    aborted->abort();
    EXPECT_TRUE(aborted->get(server.url(QStringLiteral("/slow"))).cancelled);
}

TEST(HttpClient, ATricklingServerIsCutOffAndAbortEndsASilentOne)
{
    std::atomic<bool> stop = false;
    HttpsTestServer server;
    server.server().Get("/trickle", [&stop](const httplib::Request &, httplib::Response &res) {
        res.set_chunked_content_provider("text/plain", [&stop](size_t, httplib::DataSink &sink) {
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            return !stop && sink.write("..", 1);
        });
    });
    server.server().Get("/silent", [&stop](const httplib::Request &, httplib::Response &) {
        while (!stop)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    });
    server.start();

    auto client = trustingClient(server);
    client->setLowSpeedLimit(64, 1);
    const HttpResult trickled = client->get(server.url(QStringLiteral("/trickle")));
    EXPECT_FALSE(trickled.transferred);
    EXPECT_FALSE(trickled.cancelled);
    EXPECT_FALSE(trickled.error.isEmpty());

    auto waiting = trustingClient(server);
    std::future<HttpResult> silent =
        std::async(std::launch::async, [&] { return waiting->get(server.url(QStringLiteral("/silent"))); });
    while (server.requestCount() < 2)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    waiting->abort();
    const HttpResult aborted = silent.get();
    stop = true;
    EXPECT_TRUE(aborted.cancelled);
    EXPECT_FALSE(aborted.transferred);
}

TEST(HttpClient, ARedirectFromHttpsToHttpIsRefused)
{
    HttpsTestServer::Options plainOptions;
    plainOptions.tls = false;
    HttpsTestServer plain(plainOptions);
    plain.server().Get("/page", [](const httplib::Request &, httplib::Response &res) {
        res.set_content("in clear", "text/plain");
    });
    HttpsTestServer secure;
    secure.server().Get("/down", [&plain](const httplib::Request &, httplib::Response &res) {
        res.set_redirect(plain.url(QStringLiteral("/page")).toString().toStdString(), 302);
    });
    secure.server().Get("/page", [](const httplib::Request &, httplib::Response &res) {
        res.set_content("on tls", "text/plain");
    });
    secure.server().Post("/down", [&plain](const httplib::Request &, httplib::Response &res) {
        res.set_redirect(plain.url(QStringLiteral("/page")).toString().toStdString(), 307);
    });
    plain.server().Get("/up", [&secure](const httplib::Request &, httplib::Response &res) {
        res.set_redirect(secure.url(QStringLiteral("/page")).toString().toStdString(), 302);
    });
    plain.start();
    secure.start();

    auto client = trustingClient(secure);
    EXPECT_FALSE(client->get(secure.url(QStringLiteral("/down"))).ok());
    EXPECT_FALSE(client->post(secure.url(QStringLiteral("/down")), "archive").ok());
    EXPECT_EQ(plain.requestCount(), 0);
    // Up from plain http to https is fine.
    const HttpResult up = client->get(plain.url(QStringLiteral("/up")));
    ASSERT_TRUE(up.ok()) << up.error.toStdString();
    EXPECT_EQ(text(up.body), "on tls");
}

TEST(HttpClient, ServersOfferingOnlyTls10Or11AreRefused)
{
    HttpsTestServer::Options oldOptions;
    oldOptions.tls11AtMost = true;
    HttpsTestServer old(oldOptions);
    old.server().Get(
        "/", [](const httplib::Request &, httplib::Response &res) { res.set_content("x", "text/plain"); });
    old.start();

    // The server does answer a client that still accepts TLS 1.0.
    std::unique_ptr<CURL, void (*)(CURL *)> legacy(curl_easy_init(), curl_easy_cleanup);
    const QByteArray address = old.url().toEncoded();
    const QByteArray ca = old.caFile().toLocal8Bit();
    curl_easy_setopt(legacy.get(), CURLOPT_URL, address.constData());
    curl_easy_setopt(legacy.get(), CURLOPT_CAINFO, ca.constData());
    curl_easy_setopt(legacy.get(), CURLOPT_SSLVERSION, long(CURL_SSLVERSION_TLSv1_0));
    curl_easy_setopt(legacy.get(), CURLOPT_SSL_CIPHER_LIST, "DEFAULT:@SECLEVEL=0");
    curl_easy_setopt(
        legacy.get(), CURLOPT_WRITEFUNCTION,
        +[](char *, size_t size, size_t count, void *) { return size * count; });
    ASSERT_EQ(curl_easy_perform(legacy.get()), CURLE_OK);

    const HttpResult result = trustingClient(old)->get(old.url());
    EXPECT_FALSE(result.transferred);
    EXPECT_FALSE(result.error.isEmpty());
}

TEST(HttpClient, ErrorsNeverShowQueryOrCredentials)
{
    HttpsTestServer server;
    server.server().Get(
        "/", [](const httplib::Request &, httplib::Response &res) { res.set_content("x", "a/b"); });
    server.start();
    const int closed = HttpsTestServer::unusedPort();
    const QString query = QStringLiteral("?token=S3CRETTOKEN&sn=1803-0022");
    const QUrl urls[] = {
        QUrl(QStringLiteral("https://127.0.0.1:%1/logs").arg(closed) + query),
        server.url(QStringLiteral("/logs") + query), // certificate not trusted
        QUrl(QStringLiteral("https://user:S3CRETTOKEN@127.0.0.1:%1/").arg(closed)),
        QUrl(QStringLiteral("ftp://127.0.0.1/x") + query),
    };
    for (const QUrl &url : urls) {
        HttpClient client;
        client.setProxy({});
        const HttpResult result = client.get(url);
        EXPECT_FALSE(result.transferred);
        EXPECT_FALSE(result.error.isEmpty());
        EXPECT_FALSE(result.error.contains(QStringLiteral("S3CRET"))) << result.error.toStdString();
        EXPECT_FALSE(result.error.contains(QStringLiteral("token"))) << result.error.toStdString();
    }
    EXPECT_EQ(HttpClient::redacted(urls[0]), QStringLiteral("https://127.0.0.1:%1/logs").arg(closed));
}

TEST(HttpClient, GoesThroughAProxyWithCredentials)
{
    HttpsTestServer::Options plain;
    plain.tls = false;
    HttpsTestServer proxy(plain);
    proxy.server().Get(".*", [](const httplib::Request &, httplib::Response &res) {
        res.set_content("via proxy", "text/plain");
    });
    proxy.start();

    HttpClient client;
    client.setProxy(
        {QStringLiteral("127.0.0.1"), proxy.port(), QStringLiteral("diver"), QStringLiteral("pw:1")});
    const HttpResult result = client.get(QUrl(QStringLiteral("http://dive-db.invalid/script/live_graph/")));
    ASSERT_TRUE(result.ok()) << result.error.toStdString();
    EXPECT_EQ(text(result.body), "via proxy");
    ASSERT_EQ(proxy.requestCount(), 1);
    const HttpsTestServer::Request seen = proxy.requests()[0];
    EXPECT_TRUE(seen.path.contains(QStringLiteral("dive-db.invalid/script/live_graph/")))
        << seen.path.toStdString();
    EXPECT_EQ(seen.headers.value("proxy-authorization"), "Basic " + QByteArray("diver:pw:1").toBase64());
}

TEST(ServerSettings, DefaultsAndOverrides)
{
    TestHome home;
    EXPECT_TRUE(ServerSettings::caFile().isEmpty());
    EXPECT_EQ(ServerSettings::importService().scheme(), QStringLiteral("https"));
    EXPECT_FALSE(ServerSettings::importService().host().isEmpty());
    EXPECT_TRUE(ServerSettings::networkTestPage().isValid());

    Settings settings = Settings::openForWriting();
    settings.writeString(QStringLiteral("Servers/ImportService"), QStringLiteral(" https://127.0.0.1:8443 "));
    settings.writeString(QStringLiteral("Servers/NetworkTestPage"), QStringLiteral("http://127.0.0.1:9/"));
    settings.sync();
    EXPECT_EQ(ServerSettings::importService(), QUrl(QStringLiteral("https://127.0.0.1:8443")));
    EXPECT_EQ(ServerSettings::networkTestPage(), QUrl(QStringLiteral("http://127.0.0.1:9/")));
}
