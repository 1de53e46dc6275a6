/*
 * Runs nrdlm-cli convert against a local HTTPS server that serves the import service, with the
 * settings pointed at it. The first test stores a plain file, a server-keyed file and an already
 * sealed file. It checks that each one is converted or skipped and reported, that a rerun has
 * nothing to do, and what --force does. The second test makes the network test page unreachable
 * and checks that the keyed file is left untouched and the server is never called.
 */
#include "CliRunner.h"

#include "DiveStream.h"
#include "HttpsTestServer.h"
#include "ImportServiceStandIn.h"
#include "Settings.h"
#include "TestFiles.h"
#include "TestHome.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

QByteArray payload(int size, char fill)
{
    // 256 zero bytes followed by size bytes cycling through 97 values from fill; for fill 'a' the
    // second byte is 'a' + 13 = 'n', so each fill letter gives distinct content.
    QByteArray data(256, '\0');
    for (int i = 0; i < size; ++i)
        data += char(fill + (i * 13) % 97);
    return data;
}

} // namespace

TEST(CliConvert, SealsRekeysAndReportsEachFile)
{
    TestHome home;
    HttpsTestServer server;
    ImportServiceStandIn service(server, ImportServiceKeys::defaults());
    // The /net page answers successfully; the second test shows the CLI checks this page before it
    // contacts the import service.
    server.server().Get(
        "/net", [](const httplib::Request &, httplib::Response &res) { res.set_content("up", "a/b"); });
    server.start();
    {
        // The block closes the writable Settings before the CLI is run and reads them.
        Settings settings = Settings::openForWriting();
        settings.writeString(QStringLiteral("Servers/CAFile"), server.caFile());
        settings.writeString(QStringLiteral("Servers/ImportService"), server.url().toString());
        settings.writeString(QStringLiteral("Servers/NetworkTestPage"),
                             server.url(QStringLiteral("/net")).toString());
    }
    const QByteArray plain = payload(5000, 'a');
    const QByteArray keyedPayload = payload(7000, 'k');
    ASSERT_TRUE(TestFiles::write(home.storeFile(QStringLiteral("a.nrdive")), plain));
    ASSERT_TRUE(
        TestFiles::write(home.storeFile(QStringLiteral("k.nrdive")), service.keyedFile(keyedPayload, 42)));
    QByteArray sealed = payload(300, 's');
    SealDiveStream(sealed);
    ASSERT_TRUE(TestFiles::write(home.storeFile(QStringLiteral("s.nrdive")), sealed));

    // The plain file is sealed, the keyed one is re-keyed through the service, and the sealed one
    // is skipped; the last line totals the three outcomes.
    const CliResult run = runCli({QStringLiteral("convert")});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains("sealed\ta.nrdive\n")) << run.out.toStdString();
    EXPECT_TRUE(run.out.contains("re-keyed\tk.nrdive\n"));
    EXPECT_TRUE(run.out.contains("skipped\ts.nrdive\talready sealed\n"));
    EXPECT_TRUE(run.out.contains("1 sealed, 1 re-keyed, 1 skipped"));
    // Both converted files must now be sealed and must unseal to exactly what they held before;
    // for the keyed file that is its inner payload.
    for (const auto &[name, expected] : {std::pair{"a.nrdive", plain}, std::pair{"k.nrdive", keyedPayload}}) {
        QByteArray now = TestFiles::read(home.storeFile(QString::fromLatin1(name)));
        EXPECT_EQ(diveFileForm(now), DiveFileForm::Sealed) << name;
        UnsealDiveStream(now);
        EXPECT_EQ(now, expected) << name;
    }

    const CliResult again = runCli({QStringLiteral("convert")});
    EXPECT_EQ(again.exitCode, 0);
    EXPECT_TRUE(again.out.contains("nothing to do"));
    // --force revisits all three files, but each is now sealed, so all three are skipped; the
    // unknown option --now is a usage error with exit 1.
    const CliResult forced = runCli({QStringLiteral("convert"), QStringLiteral("--force")});
    EXPECT_EQ(forced.exitCode, 0);
    EXPECT_TRUE(forced.out.contains("0 sealed, 0 re-keyed, 3 skipped"));
    EXPECT_EQ(runCli({QStringLiteral("convert"), QStringLiteral("--now")}).exitCode, 1);
}

TEST(CliConvert, ServerKeyedFileWithoutNetworkFailsAndStays)
{
    TestHome home;
    HttpsTestServer server;
    ImportServiceStandIn service(server, ImportServiceKeys::defaults());
    server.start();
    {
        Settings settings = Settings::openForWriting();
        settings.writeString(QStringLiteral("Servers/ImportService"), server.url().toString());
        settings.writeString(QStringLiteral("Servers/NetworkTestPage"),
                             QStringLiteral("http://127.0.0.1:%1/").arg(HttpsTestServer::unusedPort()));
    }
    const QByteArray keyed = service.keyedFile(payload(4000, 'n'), 7);
    ASSERT_TRUE(TestFiles::write(home.storeFile(QStringLiteral("k.nrdive")), keyed));

    const CliResult run = runCli({QStringLiteral("convert")});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.out.contains("skipped\tk.nrdive\tserver-keyed, no network\n")) << run.out.toStdString();
    EXPECT_TRUE(run.err.contains("could not be converted"));
    // A failed conversion leaves the file byte for byte as it was.
    EXPECT_EQ(TestFiles::read(home.storeFile(QStringLiteral("k.nrdive"))), keyed);
    EXPECT_EQ(server.requestCount(), 0);
}
