/*
 * Runs the CLI's cloud transfer against a local TLS test server (TdcCloudServer). Each command
 * line comes from tdc3, which adds the server's CA file and base URL to the test's own arguments.
 * The tests cover four things: adding a unit and importing its dives without the logon token ever
 * being printed, keeping a dive that is already stored along with the diver's notes, forgetting
 * the saved units when a logon is refused, and refusing bad unit arguments or an untrusted server
 * before any request is sent. The test home, the server's request log and the saved settings carry
 * state from one run to the next within a test.
 */
#include "CliRunner.h"

#include "DiveFileBuilder.h"
#include "Settings.h"
#include "StoreFiles.h"
#include "TdcCloudServer.h"
#include "TestHome.h"

#include <gtest/gtest.h>

#include <QFile>

namespace {

QStringList tdc3(const TdcCloudServer &cloud, const QStringList &arguments)
{
    // --ca-file is placed before the transfer subcommand, and the caller's arguments are appended
    // after --server.
    return QStringList{QStringLiteral("--ca-file=") + cloud.caFile(), QStringLiteral("transfer"),
                       QStringLiteral("tdc3"), QStringLiteral("--server=") + cloud.baseUrl().toString()} +
           arguments;
}

TEST(TdcCli, AddsAUnitRetrievesItsDivesAndNeverPrintsTheToken)
{
    TestHome home;
    TdcCloudServer cloud;
    // Two dives numbered 1 and 2 under one serial; the first run is expected to import both.
    cloud.addDive(QStringLiteral("1803-0022"), 1, TdcContainerBuilder::exampleDive(1));
    cloud.addDive(QStringLiteral("1803-0022"), 2, TdcContainerBuilder::exampleDive(2));

    // The serial is given without its dash, yet the imported names below carry "1803-0022", so the
    // CLI must accept the undashed form.
    CliResult result = runCli(
        tdc3(cloud, {QStringLiteral("--add"), QStringLiteral("18030022"), QStringLiteral("Ann & Bob")}));
    ASSERT_EQ(result.exitCode, 0) << result.out.toStdString() << result.err.toStdString();
    const QStringList out = lines(result.out);
    EXPECT_EQ(out.first(), QStringLiteral("Logon to cloud server."));
    EXPECT_TRUE(out.contains(QStringLiteral("New logon OK, saved details.")));
    EXPECT_TRUE(out.contains(QStringLiteral("Imported dive: 1803-0022_001")));
    EXPECT_TRUE(out.contains(QStringLiteral("Imported dive: 1803-0022_002")));
    EXPECT_EQ(out.last(), QStringLiteral("Finished import."));
    // The name reaches the server exactly as given, ampersand included.
    EXPECT_EQ(cloud.registeredNames(), QStringList{QStringLiteral("Ann & Bob")});
    EXPECT_EQ(StoreFiles::diveNames(home.folders().storeFolder).size(), 2);
    // The token the server issued must appear in neither standard output nor standard error.
    const QByteArray token = cloud.token().toLatin1();
    EXPECT_FALSE(result.out.contains(token));
    EXPECT_FALSE(result.err.contains(token));

    // Again with the stored token: nothing new.
    result = runCli(tdc3(cloud, {}));
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    EXPECT_EQ(lines(result.out).last(),
              QStringLiteral("No new dives available. Upload more from the TDC-3."));
    // The last request must end with the serial paired with 3, the number after the two dives
    // already imported.
    EXPECT_TRUE(cloud.requests().last().target.endsWith("&1803-0022=3"));

    // Adding needs an empty list; --erase empties it.
    result = runCli(
        tdc3(cloud, {QStringLiteral("--add"), QStringLiteral("1803-0031"), QStringLiteral("Carla Diaz")}));
    // Exit code 2: a unit is already saved, so another cannot be added until --erase clears the
    // list.
    EXPECT_EQ(result.exitCode, 2);
    result = runCli(tdc3(cloud, {QStringLiteral("--erase")}));
    EXPECT_EQ(result.exitCode, 0);
    // Once erased, the saved token is gone from the settings.
    EXPECT_FALSE(Settings::openForReading()->valueExists(QStringLiteral("Logtoken")));
}

// A server that sends a stored dive again never gets it written over the diver's notes.
TEST(TdcCli, AStoredDiveIsKeptWithItsNotes)
{
    TestHome home;
    TdcCloudServer cloud;
    cloud.addDive(QStringLiteral("1803-0022"), 1, TdcContainerBuilder::exampleDive(1));
    CliResult result = runCli(
        tdc3(cloud, {QStringLiteral("--add"), QStringLiteral("1803-0022"), QStringLiteral("Ann Lee")}));
    ASSERT_EQ(result.exitCode, 0) << result.out.toStdString() << result.err.toStdString();
    const QStringList names = StoreFiles::diveFiles(home.folders().storeFolder);
    ASSERT_EQ(names.size(), 1);
    // The same dive with a description added; it is written over the stored file so that any later
    // overwrite can be detected byte for byte.
    const QByteArray noted =
        DiveFileBuilder(TdcContainerBuilder::exampleDive(1)).description("Drift along the wall").bytes();
    {
        QFile file(home.storeFile(names.first()));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(noted), noted.size());
    }

    // The server now answers with a log that holds dive 1 again and a new dive 2.
    cloud.setAnswer(TdcCloudServer::Answer::Body,
                    TdcContainerBuilder()
                        .log(QStringLiteral("1803-0022"), {{1, TdcContainerBuilder::exampleDive(1)},
                                                           {2, TdcContainerBuilder::exampleDive(2)}})
                        .build());
    result = runCli(tdc3(cloud, {}));
    EXPECT_EQ(result.exitCode, 0) << result.out.toStdString() << result.err.toStdString();
    const QStringList out = lines(result.out);
    // The message names the file that already holds dive number 1.
    EXPECT_TRUE(out.contains(
        QStringLiteral("Dive number 1 is already stored as %1; it was kept.").arg(names.first())))
        << result.out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("Imported dive: 1803-0022_002")));
    QFile file(home.storeFile(names.first()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Equal bytes prove that dive 1 was not rewritten by the second download.
    EXPECT_EQ(file.readAll(), noted);
}

TEST(TdcCli, ARefusedLogonFailsAndForgetsTheUnits)
{
    TestHome home;
    TdcCloudServer cloud;
    {
        // Writes a saved token and unit directly, as a previous logon would have, and leaves the
        // block before the CLI reads the settings.
        Settings settings = Settings::openForWriting();
        settings.writeString(QStringLiteral("Logtoken"), QStringLiteral("0123456789abcdef0123456789abcdef"));
        settings.writeString(QStringLiteral("TDC-3_sn_1"), QStringLiteral("1803-0022"));
    }
    // The server rejects the saved token.
    cloud.setAnswer(TdcCloudServer::Answer::Unauthorized);
    const CliResult result = runCli(tdc3(cloud, {}));
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(lines(result.out).last(), QStringLiteral("Error:  logon failed - try again."));
    // A refused logon exits with 2 and removes the saved unit entry.
    EXPECT_FALSE(Settings::openForReading()->valueExists(QStringLiteral("TDC-3_sn_1")));
}

TEST(TdcCli, RefusesBadUnitsAndAServerItCannotTrust)
{
    TestHome home;
    TdcCloudServer cloud;
    // Each argument set must be refused as a usage error with exit code 1.
    for (const QStringList &add : {QStringList{QStringLiteral("0000-0000"), QStringLiteral("Ann Lee")},
                                   QStringList{QStringLiteral("1803-0022"), QStringLiteral("Ann")}}) {
        const CliResult result = runCli(tdc3(cloud, QStringList{QStringLiteral("--add")} + add));
        EXPECT_EQ(result.exitCode, 1) << result.err.toStdString();
    }
    // Neither refusal may reach the server.
    EXPECT_EQ(cloud.requests().size(), 0);

    // Without --ca-file the test CA is not trusted.
    const CliResult result =
        runCli({QStringLiteral("transfer"), QStringLiteral("tdc3"),
                QStringLiteral("--server=") + cloud.baseUrl().toString(), QStringLiteral("--add"),
                QStringLiteral("1803-0022"), QStringLiteral("Ann Lee")});
    // Without the test CA the TLS connection fails: exit code 2, an "Error: " line, and still no
    // request handled by the server.
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_TRUE(lines(result.out).last().startsWith(QLatin1String("Error: ")));
    EXPECT_EQ(cloud.requests().size(), 0);
}

} // namespace
