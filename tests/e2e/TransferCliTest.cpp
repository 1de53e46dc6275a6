/*
 * Drives the CLI against X1Simulator, which serves a flash image built with X1FlashImageBuilder on
 * the port path passed by portArgument. The tests check a whole download session: its exact
 * transcript, how progress is counted, and the dive, calibration and configuration files it
 * leaves. They also cover sessions that fail or end early, how bookmarks from the device are
 * merged with stored ones, and how a later session makes up for a cut one. The config-report and
 * check-list commands are tested too, including sending a check-list page during a transfer.
 * fileOf gives the store name a dive should receive, bookmarkPage builds a device bookmark page,
 * and bookmarksOf reads back the stored comments for one dive.
 */
#include "CliRunner.h"

#include "ConfigReport.h"

#include "Bookmarks.h"
#include "DiveFileBuilder.h"
#include "DiveFileName.h"
#include "DiveLoader.h"
#include "PdeData.h"
#include "TestHome.h"
#include "WaitFor.h"
#include "X1FlashImageBuilder.h"
#include "X1Pages.h"
#include "X1Simulator.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QtEndian>

#include <gtest/gtest.h>

namespace {

// Builds the expected store file name from serial 123456, the dive's number and the date derived
// from its start; the transcript and the load checks compare against it.
QString fileOf(const X1LogBuilder &log)
{
    const X1FlashDive dive = X1FlashImageBuilder::dive(log);
    return diveFileName(QStringLiteral("123456"), dive.number, X1Pages::diveStartDate(dive.start));
}

QString portArgument(const X1Simulator &sim)
{
    return QStringLiteral("--port=") + sim.slavePath();
}

// One device bookmark: the dive number, the time in quarters, and up to eight UTF-16 characters of
// text.
struct BookmarkEntry
{
    int dive;
    quint32 quarters;
    const char16_t *text;
};

QByteArray bookmarkPage(const QList<BookmarkEntry> &entries)
{
    // A 444-byte page, zero-filled, that begins with a fixed 4-byte value. Each slot is 22 bytes:
    // quarters at offset 0, the dive at offset 4 and text at offset 6, so slot 1 starts at byte
    // 26. Text past eight characters is dropped, and shorter text stays zero-padded.
    QByteArray page(444, '\0');
    qToLittleEndian(quint32(0x3EB3DC08), page.data());
    for (int slot = 0; slot < entries.size(); ++slot) {
        const BookmarkEntry &e = entries[slot];
        qToLittleEndian(e.quarters, page.data() + 4 + 22 * slot);
        qToLittleEndian(quint16(e.dive), page.data() + 8 + 22 * slot);
        for (int c = 0; e.text[c] && c < 8; ++c)
            qToLittleEndian(quint16(e.text[c]), page.data() + 10 + 22 * slot + 2 * c);
    }
    return page;
}

// Returns the comments of the bookmarks whose FileName equals stem, in the order Bookmarks() gives
// them.
QStringList bookmarksOf(const QString &stem)
{
    QStringList comments;
    for (const TBookMark &mark : Bookmarks()) {
        if (mark.FileName == stem)
            comments.append(mark.Comment);
    }
    return comments;
}

TEST(TransferCli, DownloadsFromTheSimulatorAndListsTheNewDives)
{
    TestHome home;
    X1FlashImageBuilder builder;
    std::vector<X1LogBuilder> logs;
    for (int n = 1; n <= 3; ++n) {
        logs.push_back(X1FlashImageBuilder::exampleLog(n, 40 + 30 * n));
        builder.addDive(logs.back());
    }
    // A bookmark page made only of its four leading bytes, with no entries.
    builder.bookmarks(QByteArray("\x08\xDC\xB3\x3E", 4));
    builder.calibration(true, QByteArray(504, 'c'));
    builder.configuration();
    X1Simulator sim(builder.build());
    QString error;
    ASSERT_TRUE(sim.start(&error)) << error.toStdString();

    const CliResult result = runCli({QStringLiteral("transfer"), QStringLiteral("x1"), portArgument(sim)});
    EXPECT_EQ(result.exitCode, 0) << result.out.toStdString() << result.err.toStdString();
    const QStringList out = lines(result.out);

    // The session's lines in their order, with progress lines between them.
    QStringList sessionLines;
    QList<qint64> done;
    // Stays -1 until the first progress line; every later line must report the same total.
    qint64 total = -1;
    static const QRegularExpression progress(QStringLiteral("^progress (\\d+)/(\\d+)$"));
    for (const QString &line : out) {
        const QRegularExpressionMatch m = progress.match(line);
        if (!m.hasMatch()) {
            sessionLines.append(line);
            continue;
        }
        done.append(m.captured(1).toLongLong());
        if (total < 0)
            total = m.captured(2).toLongLong();
        EXPECT_EQ(m.captured(2).toLongLong(), total) << line.toStdString();
    }
    const QString port = sim.slavePath();
    QStringList expected = {
        QStringLiteral("Attempting to open ") + port,
        QStringLiteral("Successfully opened port ") + port,
        QStringLiteral("Waiting for the X1 startup message..."),
        QStringLiteral("Start string received."),
        QStringLiteral("X1 sent startup message."),
        QStringLiteral("Datalog versionID = 0102"),
        QStringLiteral("Connect SUCCESS to X1 for Log data."),
        QStringLiteral("Requesting X1 and Nereon information..."),
        QStringLiteral("X1 s/n 123456  h/w v0  Nereon-X1 v0512"),
        QStringLiteral("Last dive in X1 divelog memory is dive #003"),
        QStringLiteral("Starting upload of dives 1 through to 3"),
    };
    for (int n = 1; n <= 3; ++n) {
        expected
            << QStringLiteral("Reading data for dive number %1").arg(n)
            << QStringLiteral("Saving data for dive number %1 as %2").arg(n).arg(fileOf(logs[size_t(n - 1)]));
    }
    expected << QStringLiteral("Reading bookmark data.")
             << QStringLiteral("Searching for PO2 calibration data.")
             << QStringLiteral("Reading PO2 calibration data.")
             << QStringLiteral("Searching for X1 configuration.")
             << QStringLiteral("Reading X1 configuration details.")
             << QStringLiteral("Send close connection request...")
             << QStringLiteral("USB connection to X1 closed.") << QStringLiteral("New dives: 3");
    for (int n = 1; n <= 3; ++n) {
        QString name = fileOf(logs[size_t(n - 1)]);
        // ".nrdive" is 7 characters, which leaves the stem that the final dive list prints.
        name.chop(7); // ".nrdive"
        expected << QStringLiteral("%1\t%2").arg(n).arg(name);
    }
    // The configuration report closes the output, as the Config tab shows it; the raw record stays.
    const QByteArray record = builder.build().page(2) + QByteArray(740 - 528, char(0xFF));
    for (const QString &line :
         ConfigReport::build(ConfigReport::Device::X1, record, {}, QStringLiteral("0512")).lines) {
        if (!line.isEmpty()) // the output is read without its empty lines
            expected << line;
    }
    EXPECT_EQ(sessionLines, expected);
    QFile lastConfig(home.storeFile(QStringLiteral("LastConfig.x1")));
    ASSERT_TRUE(lastConfig.open(QIODevice::ReadOnly));
    EXPECT_EQ(lastConfig.readAll(), record);
    // Exactly one file matching *_o.calib is saved in the store.
    EXPECT_EQ(QDir(home.folders().storeFolder).entryList({QStringLiteral("*_o.calib")}).size(), 1);

    // Progress: the expected total first, then a running sum that only grows. The first dive counts
    // 1584 for its index and header pages and every page read after that 528.
    ASSERT_FALSE(done.isEmpty());
    EXPECT_GT(total, 0);
    for (qsizetype k = 1; k < done.size(); ++k)
        EXPECT_GT(done[k], done[k - 1]);
    // Requests outside the dive loop: identity, header, newest index entry, bookmarks, two
    // calibrations, configuration, close.
    const qsizetype divePages = sim.requests().size() - 8;
    // Each dive page adds 528, and the first dive's extra two pages add 1056 on top. For example,
    // 10 dive pages must end at 528 × 10 + 1056 = 6336.
    EXPECT_EQ(done.last(), 528 * divePages + 1056);

    for (const X1LogBuilder &log : logs) {
        DiveLoadResult loaded;
        ASSERT_TRUE(LoadDiveRecord(home.storeFile(fileOf(log)), loaded));
        // Each saved dive must load back with two more segments than its log has samples.
        EXPECT_EQ(loaded.dive.Segment.size(), log.sampleTable().size() + 2);
    }
}

TEST(TransferCli, FailedSessionsExitWithFailure)
{
    TestHome home;
    X1FlashImageBuilder builder;
    builder.addDive(X1FlashImageBuilder::exampleLog(1, 10));
    X1SimConfig config;
    // A startup text from another device: the CLI must report the mismatch, exit with 2, and still
    // close the connection.
    config.startText = "OTHER-DEVICE LOG  0102";
    X1Simulator sim(builder.build(), config);
    QString error;
    ASSERT_TRUE(sim.start(&error)) << error.toStdString();
    const CliResult wrongDevice =
        runCli({QStringLiteral("transfer"), QStringLiteral("x1"), portArgument(sim)});
    EXPECT_EQ(wrongDevice.exitCode, 2);
    const QStringList out = lines(wrongDevice.out);
    EXPECT_TRUE(out.contains(QStringLiteral("FAIL:  X1 firmware and this software not compatiable.")));
    // Even a failed session ends with the close request, the closed-connection line and a count of
    // zero new dives.
    EXPECT_EQ(out.mid(out.size() - 3),
              (QStringList{QStringLiteral("Send close connection request..."),
                           QStringLiteral("USB connection to X1 closed."), QStringLiteral("New dives: 0")}));

    // A port path that does not exist fails to open, with exit code 2.
    const CliResult noPort = runCli({QStringLiteral("transfer"), QStringLiteral("x1"),
                                     QStringLiteral("--port=") + home.path() + QStringLiteral("/no-tty")});
    EXPECT_EQ(noPort.exitCode, 2);
    EXPECT_TRUE(lines(noPort.out)
                    .contains(QStringLiteral("FAIL:  Failed to open port ") + home.path() +
                              QStringLiteral("/no-tty")));

    // An unknown option is a usage error with exit code 1.
    const CliResult usage =
        runCli({QStringLiteral("transfer"), QStringLiteral("x1"), QStringLiteral("--pin=x")});
    EXPECT_EQ(usage.exitCode, 1);
}

} // namespace

namespace {

TEST(TransferCli, BookmarksForDivesThatLackThemReplacedNotDoubled)
{
    TestHome home;
    X1FlashImageBuilder builder;
    const std::vector<X1LogBuilder> logs = builder.addExampleDives(2, 30);
    // Dive 1 is stored already, without bookmarks; dive 2 arrives now, with two entries for one moment.
    logs[0]
        .diveFile()
        .serial(QStringLiteral("123456"))
        .date(QDate(2024, 1, 1))
        .writeTo(home.folders().storeFolder);
    // Dive 1 is in the store with no bookmarks; dive 2 has two entries. The checks below require
    // two bookmarks imported in total, each dive's name listed once, "Old" kept for dive 1 and
    // "Second" present for dive 2.
    builder.bookmarks(bookmarkPage({{1, 400, u"Old"}, {2, 401, u"First"}, {2, 402, u"Second"}}));
    X1Simulator sim(builder.build());
    ASSERT_TRUE(sim.start());

    const CliResult result = runCli({QStringLiteral("transfer"), QStringLiteral("x1"), portArgument(sim)});
    EXPECT_EQ(result.exitCode, 0) << result.out.toStdString() << result.err.toStdString();
    EXPECT_TRUE(lines(result.out).contains(QStringLiteral("Bookmarks imported: 2")));
    // The bookmarks command lists the stored bookmarks; each dive's name is counted in that
    // listing.
    const CliResult stored = runCli({QStringLiteral("bookmarks")});
    EXPECT_EQ(stored.exitCode, 0) << stored.err.toStdString();
    const QString text = QString::fromUtf8(stored.out);
    EXPECT_EQ(text.count(QStringLiteral("00123456_002_02-Jan-2024")), 1) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Second")));
    EXPECT_EQ(text.count(QStringLiteral("00123456_001_01-Jan-2024")), 1) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Old")));
    // No configuration page was read: no record is kept.
    EXPECT_FALSE(QFileInfo::exists(home.storeFile(QStringLiteral("LastConfig.x1"))));
}

// A cut session fails with its reason; the next one brings the bookmarks and the PDE registration
// of the dives the cut one saved, and leaves a dive that has bookmarks of the diver's as it is.
TEST(TransferCli, CutSessionFailsAndTheNextOneBringsWhatItMissed)
{
    TestHome home;
    X1FlashImageBuilder builder;
    const std::vector<X1LogBuilder> logs = builder.addExampleDives(3, 30);
    builder.bookmarks(bookmarkPage({{1, 40, u"One"}, {2, 80, u"Two"}, {3, 120, u"Three"}}));
    builder.configuration();

    X1SimConfig unplugged;
    unplugged.faults.hangUpAfterPages = 8; // while the second dive comes in
    X1Simulator cut(builder.build(), unplugged);
    ASSERT_TRUE(cut.start());
    const CliResult first = runCli({QStringLiteral("transfer"), QStringLiteral("x1"), portArgument(cut)});
    EXPECT_EQ(first.exitCode, 2) << first.out.toStdString();
    EXPECT_TRUE(first.err.contains("X1 attachment disconnected.")) << first.err.toStdString();
    EXPECT_TRUE(lines(first.out).contains(QStringLiteral("New dives: 1"))) << first.out.toStdString();
    const QString stem1 = QFileInfo(fileOf(logs[0])).completeBaseName();
    ASSERT_TRUE(QFileInfo::exists(home.storeFile(fileOf(logs[0]))));
    // The cut session must not have stored a bookmark for dive 1.
    ASSERT_TRUE(Bookmarks().isEmpty() || bookmarksOf(stem1).isEmpty());
    // The diver marks dive 1; a kill before the registration leaves no PDE state.
    ASSERT_TRUE(AddBookmark(10, 0, stem1, QStringLiteral("Mine")));
    // Removing the PDE file leaves no registration for the dive that the cut session saved.
    ASSERT_TRUE(QFile::remove(home.storeFile(QStringLiteral("PDE_data.ini"))));

    X1Simulator whole(builder.build());
    ASSERT_TRUE(whole.start());
    const CliResult second = runCli({QStringLiteral("transfer"), QStringLiteral("x1"), portArgument(whole)});
    EXPECT_EQ(second.exitCode, 0) << second.out.toStdString() << second.err.toStdString();
    // The second run wrote the bookmark file in another process, so the list in this process has
    // to be read again.
    ASSERT_TRUE(ReloadBookmarks());
    // Dive 1 keeps only the diver's "Mine"; the device's "One" is not added to it.
    EXPECT_EQ(bookmarksOf(stem1), QStringList{QStringLiteral("Mine")});
    EXPECT_EQ(bookmarksOf(QFileInfo(fileOf(logs[1])).completeBaseName()), QStringList{QStringLiteral("Two")});
    EXPECT_EQ(bookmarksOf(QFileInfo(fileOf(logs[2])).completeBaseName()),
              QStringList{QStringLiteral("Three")});
    const PdeData::DiveStates states = PdeData::ReadAllStates();
    // After the second session, every one of the three dives must be registered in the PDE data
    // with state ssSurveyStart.
    for (const char *key : {"00123456_001", "00123456_002", "00123456_003"}) {
        const qsizetype at = states.keys.indexOf(QLatin1String(key));
        ASSERT_GE(at, 0) << key;
        EXPECT_EQ(states.states.at(at), int(ssSurveyStart)) << key;
    }
}

// Every way a session ends before its end fails the command, with the reason on standard error.
TEST(TransferCli, SessionsEndedEarlyExitWithTheirReason)
{
    struct Case
    {
        const char *name;
        X1SimFaults faults;
        bool oddSecondDive;
        QString reason;
    };
    X1SimFaults unplugged;
    unplugged.hangUpAfterPages = 8;
    X1SimFaults badPage;
    // Page 6 is answered with a bad checksum three times.
    badPage.badChecksum.insert(6, 3); // the index page, three times over
    const QList<Case> cases = {
        {"unplugged", unplugged, false, QStringLiteral("X1 attachment disconnected.")},
        {"page read fails", badPage, false, QStringLiteral("ERROR:  Too many read / write attempts.")},
        {"dive does not load back", {}, true, QStringLiteral("does not load back")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TestHome home;
        X1FlashImageBuilder builder;
        builder.addDive(X1FlashImageBuilder::exampleLog(1, 30));
        // Version 0 and surface pressure 0: the saved file is not a device log the loader knows.
        builder.addDive(c.oddSecondDive ? X1FlashImageBuilder::exampleLog(2, 30).version(0).surfacePressure(0)
                                        : X1FlashImageBuilder::exampleLog(2, 30));
        builder.configuration();
        X1SimConfig config;
        config.faults = c.faults;
        X1Simulator sim(builder.build(), config);
        ASSERT_TRUE(sim.start());
        const CliResult result =
            runCli({QStringLiteral("transfer"), QStringLiteral("x1"), portArgument(sim)});
        EXPECT_EQ(result.exitCode, 2) << result.out.toStdString();
        // The reason must appear on standard error and in the output lines.
        EXPECT_TRUE(QString::fromUtf8(result.err).contains(c.reason)) << result.err.toStdString();
        EXPECT_TRUE(lines(result.out).join(u'\n').contains(c.reason)) << result.out.toStdString();
    }
}

TEST(ConfigReportCli, PrintsTheReportOfARecordFile)
{
    TestHome home;
    QByteArray record(740, '\0');
    // A fixed value at offset 4, and byte 55 set to -7, which the report's last line shows as
    // "7W".
    qToLittleEndian(quint32(0x389A01A0), record.data() + 4);
    record[55] = char(-7);
    const QString path = home.path() + QStringLiteral("/record.x1");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(record);
    file.close();

    const CliResult full = runCli({QStringLiteral("config-report"), QStringLiteral("--x1"), path,
                                   QStringLiteral("--firmware"), QStringLiteral("0411")});
    EXPECT_EQ(full.exitCode, 0) << full.err.toStdString();
    EXPECT_EQ(lines(full.out).first(), QStringLiteral("X1 Settings:"));
    EXPECT_EQ(lines(full.out).last(), QStringLiteral("  Magnetic variation = 7W"));
    const CliResult old = runCli({QStringLiteral("config-report"), QStringLiteral("--x1"), path,
                                  QStringLiteral("--firmware"), QStringLiteral("4.10")});
    EXPECT_EQ(old.exitCode, 0);
    EXPECT_EQ(old.out,
              QByteArray("\nThis feature requires a new version of X1 firmware program to be installed.\n"));
    // An X1 record is no DR5/VUR record.
    const CliResult wrong = runCli({QStringLiteral("config-report"), QStringLiteral("--dr5"), path});
    EXPECT_EQ(wrong.exitCode, 2);
    EXPECT_TRUE(wrong.out.isEmpty());
    // With neither --x1 nor --dr5 the command is a usage error, exit code 1.
    EXPECT_EQ(runCli({QStringLiteral("config-report"), path}).exitCode, 1);
}

} // namespace

namespace {

TEST(CheckListCli, MakesThePageTheTransferSends)
{
    TestHome home;
    const QString list = home.path() + QStringLiteral("/list.txt");
    QFile text(list);
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    // The braces in the first line become spaces ("Tank  valve ") and the empty line is skipped,
    // which gives 2 entries.
    text.write("Tank {valve}\n\nComputer on\n");
    text.close();
    const QString pagePath = home.path() + QStringLiteral("/list.page");
    const CliResult made = runCli({QStringLiteral("check-list"), pagePath, QStringLiteral("--from"), list});
    ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
    EXPECT_EQ(lines(made.out), QStringList({QStringLiteral("Tank  valve "), QStringLiteral("Computer on"),
                                            QStringLiteral("Entries: 2")}));
    QFile pageFile(pagePath);
    ASSERT_TRUE(pageFile.open(QIODevice::ReadOnly));
    const QByteArray page = pageFile.readAll();
    // The page must be 528 bytes and begin with a fixed 32-bit value.
    ASSERT_EQ(page.size(), 528);
    EXPECT_EQ(qFromLittleEndian<quint32>(page.constData()), 0xB15A26FEu);

    X1FlashImageBuilder builder;
    builder.addDive(X1FlashImageBuilder::exampleLog(1, 10));
    X1Simulator sim(builder.build());
    ASSERT_TRUE(sim.start());
    // --upload-page sends the page file to the device during the transfer session.
    const CliResult sent = runCli({QStringLiteral("transfer"), QStringLiteral("x1"), portArgument(sim),
                                   QStringLiteral("--upload-page"), pagePath});
    EXPECT_EQ(sent.exitCode, 0) << sent.out.toStdString();
    // The simulator files the page once its bytes are in, which may be after the session ended.
    EXPECT_TRUE(waitFor([&] { return !sim.writtenPages().isEmpty(); }));
    // Exactly one page written, equal to the file byte for byte.
    EXPECT_EQ(sim.writtenPages().values(), QList<QByteArray>{page});

    // Fourteen items do not fit: refused, nothing written.
    QByteArray many;
    // Fourteen items are refused with exit code 3, and no page file is created.
    for (int i = 1; i <= 14; ++i)
        many += "Item " + QByteArray::number(i) + "\n";
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write(many);
    text.close();
    const QString refusedPath = home.path() + QStringLiteral("/refused.page");
    const CliResult refused =
        runCli({QStringLiteral("check-list"), refusedPath, QStringLiteral("--from"), list});
    EXPECT_EQ(refused.exitCode, 3);
    EXPECT_FALSE(QFileInfo::exists(refusedPath));
}

} // namespace
