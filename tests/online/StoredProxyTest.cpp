/*
 * Checks that StoredProxy::read gives a proxy only when both a host and a usable port were stored.
 * Each case writes through PdeData::WriteProxy into its own TestHome. Spaces around either value
 * are trimmed. An empty host, or a port that is empty, non-numeric, zero or over range, gives an
 * empty host and port 0.
 */
#include "StoredProxy.h"

#include "IniFile.h"
#include "PdeData.h"
#include "TestHome.h"

#include <gtest/gtest.h>

TEST(StoredProxy, UsedOnlyWithAHostAndAPortNumber)
{
    const struct
    {
        const char *host;
        const char *port;
        QString expectedHost;
        int expectedPort;
    } cases[] = {
        {"10.1.2.3", "8080", QStringLiteral("10.1.2.3"), 8080},
        {" proxy.example ", " 3128 ", QStringLiteral("proxy.example"), 3128},
        {"10.1.2.3", "", QString(), 0},
        {"", "8080", QString(), 0},
        {"10.1.2.3", "80x", QString(), 0},
        {"10.1.2.3", "70000", QString(), 0},
        {"10.1.2.3", "0", QString(), 0},
    };
    for (const auto &c : cases) {
        TestHome home;
        ASSERT_TRUE(PdeData::WriteProxy(QLatin1String(c.host), QLatin1String(c.port)));
        const HttpProxy proxy = StoredProxy::read();
        EXPECT_EQ(proxy.host, c.expectedHost) << c.host << ':' << c.port;
        EXPECT_EQ(proxy.port, c.expectedPort) << c.host << ':' << c.port;
    }
    TestHome home;
    // Writes only the host key straight into the ini file, so no port entry exists at all, and
    // that must also read as no proxy.
    IniFile(PdeData::filePath())
        .writeString(QStringLiteral("Details"), QStringLiteral("proxyIP"), QStringLiteral("10.1.2.3"));
    EXPECT_TRUE(StoredProxy::read().host.isEmpty());
}
