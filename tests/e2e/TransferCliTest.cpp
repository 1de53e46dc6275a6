#include "CliRunner.h"

#include "ConfigReport.h"

#include "DiveFileBuilder.h"
#include "DiveFileName.h"
#include "DiveLoader.h"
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

QString fileOf(const X1LogBuilder &log)
{
    const X1FlashDive dive = X1FlashImageBuilder::dive(log);
    return diveFileName(QStringLiteral("123456"), dive.number, X1Pages::diveStartDate(dive.start));
}

QString portArgument(const X1Simulator &sim)
{
    return QStringLiteral("--port=") + sim.slavePath();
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
    EXPECT_EQ(done.last(), 528 * divePages + 1056);

    for (const X1LogBuilder &log : logs) {
        DiveLoadResult loaded;
        ASSERT_TRUE(LoadDiveRecord(home.storeFile(fileOf(log)), loaded));
        EXPECT_EQ(loaded.dive.Segment.size(), log.sampleTable().size() + 2);
    }
}

TEST(TransferCli, FailedSessionsExitWithFailure)
{
    TestHome home;
    X1FlashImageBuilder builder;
    builder.addDive(X1FlashImageBuilder::exampleLog(1, 10));
    X1SimConfig config;
    config.startText = "OTHER-DEVICE LOG  0102";
    X1Simulator sim(builder.build(), config);
    QString error;
    ASSERT_TRUE(sim.start(&error)) << error.toStdString();
    const CliResult wrongDevice =
        runCli({QStringLiteral("transfer"), QStringLiteral("x1"), portArgument(sim)});
    EXPECT_EQ(wrongDevice.exitCode, 2);
    const QStringList out = lines(wrongDevice.out);
    EXPECT_TRUE(out.contains(QStringLiteral("FAIL:  X1 firmware and this software not compatiable.")));
    EXPECT_EQ(out.mid(out.size() - 3),
              (QStringList{QStringLiteral("Send close connection request..."),
                           QStringLiteral("USB connection to X1 closed."), QStringLiteral("New dives: 0")}));

    const CliResult noPort = runCli({QStringLiteral("transfer"), QStringLiteral("x1"),
                                     QStringLiteral("--port=") + home.path() + QStringLiteral("/no-tty")});
    EXPECT_EQ(noPort.exitCode, 2);
    EXPECT_TRUE(lines(noPort.out)
                    .contains(QStringLiteral("FAIL:  Failed to open port ") + home.path() +
                              QStringLiteral("/no-tty")));

    const CliResult usage =
        runCli({QStringLiteral("transfer"), QStringLiteral("x1"), QStringLiteral("--pin=x")});
    EXPECT_EQ(usage.exitCode, 1);
}

} // namespace

namespace {

TEST(TransferCli, BookmarksOfNewDivesOnlyAndReplacedNotDoubled)
{
    TestHome home;
    X1FlashImageBuilder builder;
    std::vector<X1LogBuilder> logs;
    for (int n = 1; n <= 2; ++n) {
        logs.push_back(X1FlashImageBuilder::exampleLog(n, 30));
        builder.addDive(logs.back());
    }
    // Dive 1 is stored already; dive 2 arrives now, with two entries for one moment.
    logs[0]
        .diveFile()
        .serial(QStringLiteral("123456"))
        .date(QDate(2024, 1, 1))
        .writeTo(home.folders().storeFolder);
    QByteArray page(444, '\0');
    qToLittleEndian(quint32(0x3EB3DC08), page.data());
    const auto entry = [&](int slot, int dive, quint32 quarters, const char16_t *text) {
        qToLittleEndian(quarters, page.data() + 4 + 22 * slot);
        qToLittleEndian(quint16(dive), page.data() + 8 + 22 * slot);
        for (int c = 0; text[c] && c < 8; ++c)
            qToLittleEndian(quint16(text[c]), page.data() + 10 + 22 * slot + 2 * c);
    };
    entry(0, 1, 400, u"Old");
    entry(1, 2, 401, u"First");
    entry(2, 2, 402, u"Second");
    builder.bookmarks(page);
    X1Simulator sim(builder.build());
    ASSERT_TRUE(sim.start());

    const CliResult result = runCli({QStringLiteral("transfer"), QStringLiteral("x1"), portArgument(sim)});
    EXPECT_EQ(result.exitCode, 0) << result.out.toStdString() << result.err.toStdString();
    EXPECT_TRUE(lines(result.out).contains(QStringLiteral("Bookmarks imported: 1")));
    const CliResult stored = runCli({QStringLiteral("bookmarks")});
    EXPECT_EQ(stored.exitCode, 0) << stored.err.toStdString();
    const QString text = QString::fromUtf8(stored.out);
    EXPECT_EQ(text.count(QStringLiteral("00123456_002_02-Jan-2024")), 1) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Second")));
    EXPECT_FALSE(text.contains(QStringLiteral("00123456_001"))) << text.toStdString();
    // No configuration page was read: no record is kept.
    EXPECT_FALSE(QFileInfo::exists(home.storeFile(QStringLiteral("LastConfig.x1"))));
}

TEST(ConfigReportCli, PrintsTheReportOfARecordFile)
{
    TestHome home;
    QByteArray record(740, '\0');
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
    ASSERT_EQ(page.size(), 528);
    EXPECT_EQ(qFromLittleEndian<quint32>(page.constData()), 0xB15A26FEu);

    X1FlashImageBuilder builder;
    builder.addDive(X1FlashImageBuilder::exampleLog(1, 10));
    X1Simulator sim(builder.build());
    ASSERT_TRUE(sim.start());
    const CliResult sent = runCli({QStringLiteral("transfer"), QStringLiteral("x1"), portArgument(sim),
                                   QStringLiteral("--upload-page"), pagePath});
    EXPECT_EQ(sent.exitCode, 0) << sent.out.toStdString();
    // The simulator files the page once its bytes are in, which may be after the session ended.
    EXPECT_TRUE(waitFor([&] { return !sim.writtenPages().isEmpty(); }));
    EXPECT_EQ(sim.writtenPages().values(), QList<QByteArray>{page});

    // Fourteen items do not fit: refused, nothing written.
    QByteArray many;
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
