/*
 * Tests the update check at three levels. ParseAnswer sorts a raw server body into an Answer kind
 * with a display version and a download address. VersionDigits turns the running version into the
 * digits sent as the version query. Check performs the request against a local test server,
 * following a redirect and reporting status texts and HTTP failures. The last test stores a proxy
 * that refuses everything and expects Check to go around it.
 */
#include "UpdateCheck.h"

#include "HttpsTestServer.h"
#include "PdeData.h"
#include "Settings.h"
#include "TestHome.h"

#include <gtest/gtest.h>

using UpdateCheck::Answer;

TEST(UpdateCheck, AnswersOfTheUpdateServer)
{
    const struct
    {
        QByteArray body;
        Answer::Kind kind;
        QString version;
        QString address;
    } cases[] = {
        {"126,www.nereon.example/nrdlm126.exe", Answer::NewVersion, QStringLiteral("1.26"),
         QStringLiteral("http://www.nereon.example/nrdlm126.exe")},
        {" 240 beta, https://x.example/d \r\n", Answer::NewVersion, QStringLiteral("2.40"),
         QStringLiteral("https://x.example/d")},
        {"12,x.example", Answer::NewVersion, QStringLiteral("1.2"), QStringLiteral("http://x.example")},
        {"231", Answer::Current, {}, {}},
        {"You have the latest version.\r\n", Answer::Current, {}, {}},
        {"  \r\n", Answer::Empty, {}, {}},
        {"", Answer::Empty, {}, {}},
        // What is shown must be a version and what is opened a web address.
        {"<b>,x.example", Answer::Malformed, {}, {}},
        {",x.example", Answer::Malformed, {}, {}},
        {"126,file:///etc/passwd#http", Answer::Malformed, {}, {}},
        {"126,javascript:alert(1)", Answer::Malformed, {}, {}},
        {"126,", Answer::Malformed, {}, {}},
    };
    for (const auto &c : cases) {
        const Answer answer = UpdateCheck::ParseAnswer(c.body);
        EXPECT_EQ(answer.kind, c.kind) << c.body.constData();
        EXPECT_EQ(answer.version, c.version) << c.body.constData();
        EXPECT_EQ(answer.downloadAddress.toString(), c.address) << c.body.constData();
    }
    // At most 100 characters of the address are taken.
    const Answer longOne = UpdateCheck::ParseAnswer("126,http://x.example/" + QByteArray(200, 'a'));
    EXPECT_EQ(longOne.downloadAddress.toString().size(), 100);
}

TEST(UpdateCheck, VersionDigitsLoseTheFirstSeparator)
{
    EXPECT_EQ(UpdateCheck::VersionDigits(QStringLiteral("1.25"), u'.'), QStringLiteral("125"));
    EXPECT_EQ(UpdateCheck::VersionDigits(QStringLiteral("2,31"), u','), QStringLiteral("231"));
    // Only the first separator goes, so 2.3.1 gives 23.1 with its second dot kept.
    EXPECT_EQ(UpdateCheck::VersionDigits(QStringLiteral("2.3.1"), u'.'), QStringLiteral("23.1"));
}

TEST(UpdateCheck, AsksTheServerWithTheVersion)
{
    TestHome home;
    HttpsTestServer server;
    // The real body comes back only for an HTTP/1.0 request, so a NewVersion answer also proves
    // Check asks with that protocol version.
    server.server().Get("/updates.php", [](const httplib::Request &req, httplib::Response &res) {
        res.set_content(req.version == "HTTP/1.0" ? "126,www.nereon.example/nrdlm126.exe" : "wrong protocol",
                        "text/plain");
    });
    // Redirects to the update path, so the check succeeds only if Check follows the redirect.
    server.server().Get("/moved", [&server](const httplib::Request &, httplib::Response &res) {
        res.set_redirect(server.url(QStringLiteral("/updates.php")).toString().toStdString());
    });
    server.start();
    // Points the settings at the test server's CA file so the HTTPS connection can be verified.
    Settings::openForWriting().writeString(QStringLiteral("Servers/CAFile"), server.caFile());

    QStringList statuses;
    const UpdateCheck::Result result =
        UpdateCheck::Check(server.url(QStringLiteral("/moved")), QStringLiteral("2.31"), u'.',
                           [&statuses](const QString &text) { statuses << text; });
    ASSERT_TRUE(result.connected) << result.error.toStdString();
    EXPECT_EQ(result.answer.kind, Answer::NewVersion);
    EXPECT_EQ(result.answer.version, QStringLiteral("1.26"));
    // The version 2.31 with separator '.' reaches the server as version=231.
    EXPECT_EQ(server.requests().value(0).query.queryItemValue(QStringLiteral("version")),
              QStringLiteral("231"));
    EXPECT_FALSE(statuses.isEmpty());

    // An unknown path answers 404: the result is not connected, the error text carries the status,
    // and requested keeps the query that was built.
    const UpdateCheck::Result missing =
        UpdateCheck::Check(server.url(QStringLiteral("/nothing")), QStringLiteral("2.31"), u'.');
    EXPECT_FALSE(missing.connected);
    EXPECT_TRUE(missing.error.contains(QStringLiteral("404")));
    EXPECT_EQ(missing.requested.query(), QStringLiteral("version=231"));
}

TEST(UpdateCheck, ConnectsDirectlyWhateverProxyIsStored)
{
    TestHome home;
    HttpsTestServer::Options plain;
    plain.tls = false;
    HttpsTestServer proxy(plain);
    proxy.server().Get(".*", [](const httplib::Request &, httplib::Response &res) { res.status = 502; });
    proxy.start();
    HttpsTestServer server(plain);
    server.server().Get("/updates.php", [](const httplib::Request &, httplib::Response &res) {
        res.set_content("231", "text/plain");
    });
    server.start();
    // Both servers speak plain HTTP and the stored proxy answers 502 to every GET, so a connected
    // result with no proxy requests shows the check went straight to the server.
    ASSERT_TRUE(PdeData::WriteProxy(QStringLiteral("127.0.0.1"), QString::number(proxy.port())));

    const UpdateCheck::Result result =
        UpdateCheck::Check(server.url(QStringLiteral("/updates.php")), QStringLiteral("2.31"), u'.');
    EXPECT_TRUE(result.connected) << result.error.toStdString();
    EXPECT_EQ(proxy.requestCount(), 0);
}
