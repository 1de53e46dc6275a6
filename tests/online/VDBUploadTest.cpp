/*
 * Runs VDBUploadRun end to end against a local HTTPS dive database. The fixture writes dive logs
 * into the test store and starts runs whose callbacks count and collect what the run reports. It
 * then reads each dive's state back from the upload ini, where 3 marks an uploaded dive and 0 a
 * pending one. The tests cover passes of ten dives per archive, the size acknowledgement rule,
 * dives refused by key, dives never offered and the archived record. They also cover server
 * failures, two dives sharing a key, proxy use and an unreadable state file.
 */
#include "VDBUploadRun.h"

#include "AtomicFile.h"
#include "DayNumber.h"
#include "DiveDatabaseStandIn.h"
#include "DiveFileBuilder.h"
#include "DiveLoader.h"
#include "IniFile.h"
#include "PdeData.h"
#include "Settings.h"
#include "TestHome.h"
#include "VDBData.h"
#include "VDBObscure.h"
#include "VDBRecord.h"
#include "X1LogBuilder.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

using Outcome = VDBUploadRun::Outcome;

// A store, a stand-in database on loopback HTTPS trusted through the settings, and runs against it.
class Upload : public ::testing::Test
{
protected:
    // The server is declared before the database, so it is already built when the database takes
    // it. Storing the server's CA file in the settings lets the run verify the HTTPS connection.
    Upload() : database(server)
    {
        server.start();
        Settings::openForWriting().writeString(QStringLiteral("Servers/CAFile"), server.caFile());
    }

    QString writeDive(int number, const QByteArray &serial = "4711")
    {
        // The dive number varies so that each written file gets its own key.
        const QString path = X1LogBuilder()
                                 .identity(serial + "-2.13")
                                 .diveNumber(number)
                                 .gas({.n2 = 79})
                                 .samples({{.depthCm = 500}, {.depthCm = 1800}, {.depthCm = 300}})
                                 .diveFile()
                                 .writeTo(home.folders().storeFolder);
        return QFileInfo(path).fileName();
    }

    static QString key(const QString &fileName) { return PdeData::diveKeyFromFileName(fileName); }

    Outcome run(bool silent = false, const QString &submitPage = {})
    {
        VDBUploadRun::Options options;
        options.silent = silent;
        // Without a page given, the run submits to the database path on the local server.
        options.defaultSubmitPage = submitPage.isEmpty()
                                        ? server.url(QLatin1String(DiveDatabaseStandIn::kPath)).toString()
                                        : submitPage;
        options.second = std::chrono::milliseconds(0);
        // The first callback counts into shown, the second collects texts, the third is left
        // empty, the fourth counts into closed and the fifth into beeps.
        VDBUploadRun upload(options, {[this] { ++shown; },
                                      [this](const QString &text) { texts << text; },
                                      {},
                                      [this] { ++closed; },
                                      [this] {
                                          ++beeps;
                                      }});
        return upload.Execute();
    }

    int uploadedState(const QString &fileName) const
    {
        // A dive with no entry reads as state 0.
        return IniFile(VDBData::filePath()).readInteger(key(fileName), QStringLiteral("state"), 0);
    }

    // Members start in declaration order, so home exists before the server, and database receives
    // a constructed server.
    TestHome home;
    HttpsTestServer server;
    DiveDatabaseStandIn database;
    QStringList texts;
    int shown = 0;
    int closed = 0;
    int beeps = 0;
};

} // namespace

TEST_F(Upload, TwentyFivePendingDivesGoInThreePasses)
{
    QStringList names;
    for (int i = 1; i <= 25; ++i)
        names << writeDive(i);
    EXPECT_EQ(run(), Outcome::Uploaded);

    // With ten dives per archive, 25 dives give archives of 10, 10 and 5. The last archive holds
    // dives 21 to 25 in writing order as key.data entries.
    const QList<QByteArray> archives = database.archives();
    ASSERT_EQ(archives.size(), 3);
    EXPECT_EQ(DiveDatabaseStandIn::entryNames(archives[0]).size(), 10);
    EXPECT_EQ(DiveDatabaseStandIn::entryNames(archives[1]).size(), 10);
    EXPECT_EQ(DiveDatabaseStandIn::entryNames(archives[2]),
              QStringList({key(names[20]) + QStringLiteral(".data"), key(names[21]) + QStringLiteral(".data"),
                           key(names[22]) + QStringLiteral(".data"), key(names[23]) + QStringLiteral(".data"),
                           key(names[24]) + QStringLiteral(".data")}));
    EXPECT_EQ(texts.count(QStringLiteral("Dive logs uploaded to Nereon server.")), 1);
    EXPECT_EQ(texts.last(), QStringLiteral("Dive logs uploaded to Nereon server."));
    EXPECT_EQ(closed, 1);
    for (const QString &name : names)
        EXPECT_EQ(uploadedState(name), 3) << name.toStdString();
    const IniFile ini(VDBData::filePath());
    // Each uploaded dive also records today's day number as its date.
    EXPECT_EQ(ini.readString(key(names[0]), QStringLiteral("date")), QString::number(DayNumber::today()));

    // Nothing is offered twice.
    texts.clear();
    // All 25 are at state 3 now, so a second run finds nothing and sends no archive.
    EXPECT_EQ(run(), Outcome::NothingToUpload);
    EXPECT_EQ(database.archives().size(), 3);
    EXPECT_EQ(texts.last(), QStringLiteral("No new dives to upload."));
}

TEST_F(Upload, SizeAndSizePlusTwoAreSuccessOthersAreNot)
{
    // The database answers the archive length plus addend. For a 1000-byte archive, 1000 and 1002
    // are accepted, while 999, 1001 and 1003 fail the run and leave the dive pending.
    const struct
    {
        qint64 addend;
        bool uploaded;
    } cases[] = {{2, true}, {0, true}, {1, false}, {-1, false}, {3, false}};
    int number = 0;
    for (const auto &c : cases) {
        const QString name = writeDive(++number);
        database.setAnswer([&c](const QByteArray &archive, int) {
            return DiveDatabaseStandIn::Reply{200, std::to_string(archive.size() + c.addend)};
        });
        EXPECT_EQ(run(), c.uploaded ? Outcome::Uploaded : Outcome::Failed) << c.addend;
        EXPECT_EQ(uploadedState(name), c.uploaded ? 3 : 0) << c.addend;
        if (!c.uploaded) {
            EXPECT_EQ(texts.last(),
                      QStringLiteral("Error:  Server advises invalid transfer size - try again"));
            // Removing the refused dive's file keeps it from being offered again in the next case.
            QFile::remove(home.storeFile(name));
        }
    }
}

TEST_F(Upload, RefusedDiveStaysPendingTheOthersAreMarked)
{
    QStringList names;
    for (int i = 1; i <= 5; ++i)
        names << writeDive(i);
    const QString third = key(names[2]);
    // The reply names the third dive's key after ERR, so only that dive stays at 0 while the other
    // four are marked.
    database.setAnswer([third](const QByteArray &, int) {
        return DiveDatabaseStandIn::Reply{200, "ERR," + third.toStdString()};
    });
    EXPECT_EQ(run(), Outcome::Failed);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(uploadedState(names[i]), i == 2 ? 0 : 3) << i;
    EXPECT_EQ(texts.last(), QStringLiteral("Error:  Some dives could not be saved - try again"));
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(closed, 1);

    // Clearing the answer lets the next run succeed, and it sends only the dive left pending.
    database.setAnswer({});
    EXPECT_EQ(run(), Outcome::Uploaded);
    EXPECT_EQ(DiveDatabaseStandIn::entryNames(database.archives().last()),
              QStringList{third + QStringLiteral(".data")});
}

TEST_F(Upload, DoNotSubmitAndDemoDivesAreNeverOffered)
{
    const QString kept = writeDive(1);
    const QString held = writeDive(2);
    // State 5 holds this dive back, and the run leaves that value unchanged.
    IniFile(VDBData::filePath()).writeInteger(key(held), QStringLiteral("state"), 5);
    // Copies of a real dive whose names begin or end with DemoDive are still skipped by
    // FindPendingDives.
    QFile::copy(home.storeFile(kept), home.storeFile(QStringLiteral("DemoDive_001_12-Mar-2024.nrdive")));
    QFile::copy(home.storeFile(kept), home.storeFile(QStringLiteral("00009999_003_DemoDive.nrdive")));

    EXPECT_EQ(VDBData::FindPendingDives().fileNames, QStringList{kept});
    EXPECT_EQ(run(), Outcome::Uploaded);
    ASSERT_EQ(database.archives().size(), 1);
    EXPECT_EQ(DiveDatabaseStandIn::entryNames(database.archives()[0]),
              QStringList{key(kept) + QStringLiteral(".data")});
    EXPECT_EQ(uploadedState(held), 5);
}

TEST_F(Upload, ArchiveEntryIsTheObscuredRecord)
{
    const QString name = writeDive(7);
    EXPECT_EQ(run(true), Outcome::Uploaded);
    const QByteArray entry =
        DiveDatabaseStandIn::entry(database.archives().value(0), key(name) + QStringLiteral(".data"));
    ASSERT_FALSE(entry.isEmpty());
    // Obscuring keeps the length and the multiset of non-digit bytes.
    DiveLoadResult loaded;
    ASSERT_TRUE(LoadDiveRecord(home.storeFile(name), loaded));
    QByteArray plain = VDBRecord::Build(name, loaded, u'.');
    EXPECT_EQ(entry.size(), plain.size());
    // The run used the default keys, so obscuring a freshly built record with them must give the
    // archived entry byte for byte.
    ObscureRecord(plain, VDBKeys::defaults());
    EXPECT_EQ(entry, plain);
    // A silent run shows nothing.
    EXPECT_TRUE(texts.isEmpty());
    EXPECT_EQ(shown + closed + beeps, 0);
}

TEST_F(Upload, AFailingServerEndsTheRunAfterOnePass)
{
    QStringList names;
    for (int i = 1; i <= 12; ++i)
        names << writeDive(i);
    // Silent or not, a 500 reply ends the run after a single archive, so each run adds exactly
    // one.
    for (const bool silent : {true, false}) {
        database.setAnswer([](const QByteArray &, int) { return DiveDatabaseStandIn::Reply{500, "broken"}; });
        const int before = int(database.archives().size());
        EXPECT_EQ(run(silent), Outcome::Failed);
        EXPECT_EQ(database.archives().size(), before + 1) << silent;
    }
    EXPECT_EQ(texts.last(), QStringLiteral("Error: broken"));

    // The server's answer is shown on one line, without control characters, cut when long.
    database.setAnswer([](const QByteArray &, int) {
        // The CR, LF and tab between the words become one space and the bell adds nothing, giving
        // the 20 characters "Service unavailable ". Then 177 x follow, so with the three dots the
        // shown answer is 200 characters long.
        return DiveDatabaseStandIn::Reply{503, "Service\r\n\tunavailable\x07 " + std::string(400, 'x')};
    });
    EXPECT_EQ(run(false), Outcome::Failed);
    EXPECT_EQ(texts.last(), QStringLiteral("Error: Service unavailable ") + QString(200 - 23, u'x') +
                                QStringLiteral("..."));
    // An empty body falls back to the HTTP status line.
    database.setAnswer([](const QByteArray &, int) { return DiveDatabaseStandIn::Reply{500, ""}; });
    EXPECT_EQ(run(false), Outcome::Failed);
    EXPECT_EQ(texts.last(), QStringLiteral("Error: HTTP/1.1 500 Internal Server Error"));

    // The check answer maintenance fails the run with the not-available text; across every failed
    // run here no dive reached state 3.
    database.setCheckAnswer("maintenance");
    EXPECT_EQ(run(false), Outcome::Failed);
    EXPECT_EQ(texts.last(), QStringLiteral("Error:  Server not available - try again later"));
    for (const QString &name : names)
        EXPECT_EQ(uploadedState(name), 0);
}

TEST_F(Upload, TwoDivesOfOneKeySendOneRecordTheLaterOne)
{
    QStringList names;
    for (const QDate day : {QDate(2024, 6, 10), QDate(2024, 5, 18)}) {
        // Both files have the same serial and dive number, so they share one key. The depth
        // follows the month, so the two records differ.
        const QString path = X1LogBuilder()
                                 .identity("123456-2.13")
                                 .diveNumber(1)
                                 .start(QDateTime(day, QTime(10, 0)))
                                 .maxDepthCm(day.month() * 1000)
                                 .gas({.n2 = 79})
                                 .samples({{.depthCm = 500}, {.depthCm = 1800}, {.depthCm = 300}})
                                 .diveFile()
                                 .writeTo(home.folders().storeFolder);
        names << QFileInfo(path).fileName();
    }
    ASSERT_EQ(key(names[0]), key(names[1]));
    // The record of the file that FindPendingDives lists last is the one that must be archived.
    const QString later = VDBData::FindPendingDives().fileNames.last();

    EXPECT_EQ(run(), Outcome::Uploaded) << texts.join(u'|').toStdString();
    ASSERT_EQ(database.archives().size(), 1);
    const QByteArray archive = database.archives()[0];
    EXPECT_EQ(DiveDatabaseStandIn::entryNames(archive), QStringList{key(later) + QStringLiteral(".data")});
    DiveLoadResult loaded;
    ASSERT_TRUE(LoadDiveRecord(home.storeFile(later), loaded));
    QByteArray record = VDBRecord::Build(later, loaded, u'.');
    // The run was given default Options, so Options().keys obscures the record exactly as the run
    // did.
    ObscureRecord(record, VDBUploadRun::Options().keys);
    EXPECT_EQ(DiveDatabaseStandIn::entry(archive, key(later) + QStringLiteral(".data")), record);
    EXPECT_EQ(uploadedState(later), 3);
}

TEST_F(Upload, GoesThroughTheStoredProxy)
{
    HttpsTestServer::Options plain;
    plain.tls = false;
    HttpsTestServer proxy(plain);
    // The proxy speaks plain HTTP, answering every GET with OK and every POST with its body
    // length.
    proxy.server().Get(
        ".*", [](const httplib::Request &, httplib::Response &res) { res.set_content("OK", "text/plain"); });
    proxy.server().Post(".*", [](const httplib::Request &req, httplib::Response &res) {
        res.set_content(std::to_string(req.body.size()), "text/plain");
    });
    proxy.start();
    ASSERT_TRUE(PdeData::WriteProxy(QStringLiteral("127.0.0.1"), QString::number(proxy.port())));
    const QString name = writeDive(1);

    // The submit host lies under the reserved .invalid domain and cannot resolve, so success means
    // the run went through the proxy, whose second request is the POST.
    EXPECT_EQ(run(false, QStringLiteral("http://dive-db.invalid/script/live_graph/")), Outcome::Uploaded);
    ASSERT_EQ(proxy.requestCount(), 2);
    EXPECT_EQ(proxy.requests()[1].method, "POST");
    EXPECT_EQ(uploadedState(name), 3);
}

TEST_F(Upload, UnreadableStateFileUploadsNothing)
{
    writeDive(1);
    // The state file holds an entry, and every read of a path ending in VDB_data.ini is then made
    // to fail.
    IniFile(VDBData::filePath()).writeInteger(QStringLiteral("x"), QStringLiteral("state"), 3);
    AtomicFile::setReadFaultForTesting(
        [](const QString &path) { return path.endsWith(QLatin1String("VDB_data.ini")); });
    EXPECT_EQ(run(), Outcome::Failed);
    // The fault hook is cleared right after the run so the checks and later tests read files
    // normally.
    AtomicFile::setReadFaultForTesting({});
    EXPECT_TRUE(database.archives().isEmpty());
    EXPECT_TRUE(texts.last().startsWith(QStringLiteral("Error: ")));
}
