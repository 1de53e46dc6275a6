/*
 * Drives the upload and update-check commands against a local HTTPS test server. Its CA file is
 * stored under Servers/CAFile so the CLI accepts its certificate. Both tests compare stdout line
 * by line through outLines.
 */
#include "CliRunner.h"

#include "DiveDatabaseStandIn.h"
#include "DiveFileBuilder.h"
#include "IniFile.h"
#include "PdeData.h"
#include "Settings.h"
#include "TestHome.h"
#include "VDBData.h"
#include "X1LogBuilder.h"

#include <gtest/gtest.h>

namespace {

// QByteArray::split leaves an empty last element when the output ends in a newline. Dropping it
// makes last() the final printed line, and empty output yields an empty list.
QByteArrayList outLines(const CliResult &run)
{
    QByteArrayList lines = run.out.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

} // namespace

TEST(CliUpload, UploadsThePendingDivesAndPrintsTheProgressTexts)
{
    TestHome home;
    HttpsTestServer server;
    DiveDatabaseStandIn database(server);
    server.start();
    Settings::openForWriting().writeString(QStringLiteral("Servers/CAFile"), server.caFile());
    // Twelve dives numbered 1 to 12; the first one must appear as 00004711_001 in the progress
    // text.
    for (int i = 1; i <= 12; ++i)
        X1LogBuilder()
            .diveNumber(i)
            .gas({.n2 = 79})
            .sample({.depthCm = 900})
            .diveFile()
            .writeTo(home.folders().storeFolder);
    const QString serverArgument =
        QStringLiteral("--server=") + server.url(QLatin1String(DiveDatabaseStandIn::kPath)).toString();

    const CliResult run = runCli({QStringLiteral("upload"), serverArgument});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QByteArrayList lines = outLines(run);
    EXPECT_EQ(lines.value(0), "Searching for new dives...");
    EXPECT_EQ(lines.value(1), "Preparing dive 00004711_001");
    EXPECT_TRUE(lines.contains("Uploading data to Nereon web site....(batch 1)")) << run.out.toStdString();
    EXPECT_TRUE(lines.contains("Data sent, waiting for result..."));
    // The success line must appear exactly once and come last, although the database receives the
    // twelve dives as two archives.
    EXPECT_EQ(lines.count("Dive logs uploaded to Nereon server."), 1);
    EXPECT_EQ(lines.last(), "Dive logs uploaded to Nereon server.");
    EXPECT_EQ(database.archives().size(), 2);
    EXPECT_EQ(
        IniFile(VDBData::filePath()).readInteger(QStringLiteral("00004711_012"), QStringLiteral("state"), 0),
        3);

    // A second run against the same store finds nothing left to send.
    const CliResult again = runCli({QStringLiteral("upload"), serverArgument});
    EXPECT_EQ(again.exitCode, 0);
    EXPECT_EQ(outLines(again).last(), "No new dives to upload.");

    // --server without a value is a usage error.
    EXPECT_EQ(runCli({QStringLiteral("upload"), QStringLiteral("--server")}).exitCode, 1);
}

TEST(CliUpdateCheck, PrintsWhatTheWindowShowsAndConnectsDirectly)
{
    TestHome home;
    HttpsTestServer server;
    std::string answer = "126,www.nereon.example/nrdlm126.exe";
    server.server().Get("/updates.php", [&answer](const httplib::Request &, httplib::Response &res) {
        res.set_content(answer, "text/plain");
    });
    server.start();
    Settings::openForWriting().writeString(QStringLiteral("Servers/CAFile"), server.caFile());
    const QString serverArgument =
        QStringLiteral("--server=") + server.url(QStringLiteral("/updates.php")).toString();

    CliResult run = runCli({QStringLiteral("update-check"), serverArgument});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(outLines(run), QByteArrayList({"Download new version now...",
                                             "New program version v1.26 is available now.  Download it now?",
                                             "http://www.nereon.example/nrdlm126.exe"}));
    EXPECT_TRUE(server.requests().value(0).query.hasQueryItem(QStringLiteral("version")));

    answer = "This version is current";
    run = runCli({QStringLiteral("update-check"), serverArgument});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, "This is the current version.\n");

    // The update check connects directly: a stored proxy that does not answer changes nothing.
    ASSERT_TRUE(
        PdeData::WriteProxy(QStringLiteral("127.0.0.1"), QString::number(HttpsTestServer::unusedPort())));
    // The stored proxy points at a local port nothing listens on. Had the CLI used it, the request
    // would not reach the server and the count would not grow by one.
    const int before = server.requestCount();
    run = runCli({QStringLiteral("update-check"), serverArgument});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, "This is the current version.\n");
    EXPECT_EQ(server.requestCount(), before + 1);
}
