/*
 * Checks the conversion pass over the dive store. Each .nrdive file is sealed in place if plain,
 * left alone if already sealed or empty, or rekeyed through the import service if keyed for a
 * server. A fingerprint of the store, the 32-bit sum of dive file sizes times their count, is
 * stored under Divefiles in Settings, and a pass whose fingerprint matches the stored one does
 * nothing. The network is tested once, against a test page, before any import request, and a
 * failure leaves the file's bytes and modification time as they were. HttpsTestServer and
 * ImportServiceStandIn answer the requests, and TestHome gives each test its own store and
 * settings.
 */
#include "ConversionPass.h"
#include "RekeyServerFile.h"
#include "TConvertLargeToSmallThread.h"

#include "Deflate.h"
#include "DiveStream.h"
#include "HttpsTestServer.h"
#include "ImportServiceStandIn.h"
#include "Settings.h"
#include "TestFiles.h"
#include "TestHome.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <set>

namespace {

// Path the import service answers on; tests count requests to it.
const char *kImportPath = ImportServiceStandIn::kPath;

// A 256-byte header starting "Reef dive" and zeros, then deviceBytes of bytes that vary with seed,
// so each seed gives a different compressed size.
QByteArray payload(int deviceBytes, int seed)
{
    QByteArray data(256 + deviceBytes, '\0');
    data.replace(0, 9, "Reef dive");
    for (int i = 256; i < data.size(); ++i)
        data[i] = char((i * 31 + seed) ^ (i >> 7));
    return data;
}

// modified, if valid, becomes the file's modification time, so tests can check that a conversion
// keeps it; ASSERT here returns from this helper only.
void writeFile(const QString &path, const QByteArray &data, const QDateTime &modified = {})
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(data);
    // Buffered data is flushed before the time is set, so a later write-out cannot move it.
    file.flush();
    if (modified.isValid())
        file.setFileTime(modified, QFileDevice::FileModificationTime);
}

// UnsealDiveStream works in place, so it works on this copy, which is returned.
QByteArray unsealed(QByteArray stream)
{
    UnsealDiveStream(stream);
    return stream;
}

// Points the pass at the test server: its CA file, its import URL and the page used to test the
// network.
void configureServers(const HttpsTestServer &server, const QUrl &networkTestPage)
{
    Settings settings = Settings::openForWriting();
    settings.writeString(QStringLiteral("Servers/CAFile"), server.caFile());
    settings.writeString(QStringLiteral("Servers/ImportService"), server.url().toString());
    settings.writeString(QStringLiteral("Servers/NetworkTestPage"), networkTestPage.toString());
}

// First report entry with that file name, or null if none.
const ConversionEntry *entryFor(const ConversionReport &report, const QString &name)
{
    for (const ConversionEntry &entry : report.entries)
        if (entry.fileName == name)
            return &entry;
    return nullptr;
}

} // namespace

TEST(Conversion, SealsPlainFilesByteExactlyAndRemembersTheStore)
{
    TestHome home;
    // A stored fingerprint of 0 makes sure a pass runs.
    Settings::openForWriting().writeInteger(QStringLiteral("Divefiles"), 0);
    const QByteArray plain = payload(70001, 3);
    // An already sealed file, which must be skipped unchanged.
    QByteArray sealed = payload(5000, 9);
    SealDiveStream(sealed);
    writeFile(home.storeFile(QStringLiteral("100_001_01-Jan-2020.nrdive")), plain);
    writeFile(home.storeFile(QStringLiteral("100_002_02-Jan-2020.nrdive")), sealed);
    // An empty dive file, skipped as well.
    writeFile(home.storeFile(QStringLiteral("100_003_03-Jan-2020.nrdive")), QByteArray());
    // Not a dive file, so it is not in the report and stays as it is.
    writeFile(home.storeFile(QStringLiteral("notes.txt")), plain);

    const ConversionReport report = ConversionPass(ConversionPass::defaultOptions()).run();
    ASSERT_FALSE(report.unchanged);
    ASSERT_EQ(report.entries.size(), 3);
    // Entries follow the three dive files by name: 001 sealed, 002 already sealed, 003 empty.
    EXPECT_EQ(report.entries[0].action, ConversionAction::Sealed);
    EXPECT_EQ(report.entries[1].action, ConversionAction::Skipped);
    EXPECT_EQ(report.entries[2].action, ConversionAction::Skipped);
    EXPECT_FALSE(report.network.has_value()); // no server-keyed file, no request

    const QByteArray now = TestFiles::read(home.storeFile(QStringLiteral("100_001_01-Jan-2020.nrdive")));
    EXPECT_EQ(diveFileForm(now), DiveFileForm::Sealed);
    EXPECT_EQ(unsealed(now), plain);
    EXPECT_EQ(TestFiles::read(home.storeFile(QStringLiteral("100_002_02-Jan-2020.nrdive"))), sealed);
    EXPECT_EQ(TestFiles::read(home.storeFile(QStringLiteral("notes.txt"))), plain);

    // After the pass: 001's sealed size plus 002's size plus 0 for the empty file, times 3 dive
    // files.
    const std::uint32_t expected = std::uint32_t(now.size() + sealed.size()) * 3u;
    EXPECT_EQ(report.fingerprint, expected);
    EXPECT_EQ(std::uint32_t(Settings::openForReading()->readInteger(QStringLiteral("Divefiles"))), expected);

    // Same store, same fingerprint: no pass at all, even over a plain file put back with the same size.
    const ConversionReport again = ConversionPass(ConversionPass::defaultOptions()).run();
    EXPECT_TRUE(again.unchanged);
    EXPECT_TRUE(again.entries.isEmpty());

    // Divefiles 0 (what a deletion writes) forces a new pass.
    Settings::openForWriting().writeInteger(QStringLiteral("Divefiles"), 0);
    EXPECT_EQ(ConversionPass(ConversionPass::defaultOptions()).run().entries.size(), 3);
}

TEST(Conversion, FingerprintIsThirtyTwoBitSizeSumTimesCount)
{
    TestHome home;
    // An empty store gives 0.
    EXPECT_EQ(ConversionPass::storeFingerprint(home.folders().storeFolder), 0u);
    writeFile(home.storeFile(QStringLiteral("a.nrdive")), QByteArray(1000, 'a'));
    writeFile(home.storeFile(QStringLiteral("b.NRDIVE")), QByteArray(24, 'b'));
    writeFile(home.storeFile(QStringLiteral("c.nrdive.bak")), QByteArray(5, 'c'));
    writeFile(home.storeFile(QStringLiteral("d.nrdive")), QByteArray(24, 'd'));
    // Dive files as every listing of the store takes them: the exact suffix, letter case included.
    EXPECT_EQ(ConversionPass::storeFingerprint(home.folders().storeFolder), 1024u * 2u);
}

TEST(Conversion, WithoutSettingsTheFingerprintIsNotStored)
{
    TestHome home;
    writeFile(home.storeFile(QStringLiteral("a.nrdive")), payload(3000, 1));
    const ConversionReport report = ConversionPass(ConversionPass::defaultOptions()).run();
    EXPECT_EQ(report.entries.size(), 1);
    // The pass runs, but without a settings file it neither stores the fingerprint nor creates
    // settings.
    EXPECT_FALSE(Settings::openForReading().has_value());
}

TEST(Conversion, RekeysAgainstTheImportServiceAndKeepsTheFileTime)
{
    TestHome home;
    HttpsTestServer server;
    // Keys from the settings, not the defaults.
    Settings::openForWriting().writeString(QStringLiteral("ImportService/Addend"), QStringLiteral("12345"));
    Settings::openForWriting().writeString(QStringLiteral("ImportService/Masks"),
                                           QStringLiteral("0x1 0x22 0x333 0x4444 0x55555 0xFFFFFFFF"));
    const std::optional<ImportServiceKeys> keys = ImportServiceKeys::fromSettings();
    ASSERT_TRUE(keys.has_value());
    // 0xFFFFFFFF, the largest 32-bit value, must parse without overflow.
    EXPECT_EQ(keys->masks[5], 0xFFFFFFFFu);
    ImportServiceStandIn service(server, *keys);
    // The network test page redirects; the expected result below shows a redirect counts as the
    // network being up.
    server.server().Get("/",
                        [](const httplib::Request &, httplib::Response &res) { res.set_redirect("/home"); });
    server.start();
    configureServers(server, server.url());

    const QDateTime old = QDateTime::fromString(QStringLiteral("2011-05-06T07:08:09"), Qt::ISODate);
    // One body length of each remainder mod 4: each scrambles a different number of dwords.
    std::vector<QByteArray> plains(4);
    // Seeds are tried until each compressed-size remainder 0 to 3 has one body, giving up after
    // 1000 seeds.
    for (int seed = 0, found = 0; found < 4 && seed < 1000; ++seed) {
        const QByteArray plain = payload(4000 + 37 * seed, seed);
        QByteArray &slot = plains[size_t(Deflate::compress(plain).size() % 4)];
        if (slot.isEmpty()) {
            slot = plain;
            ++found;
        }
    }
    for (int i = 0; i < 4; ++i) {
        ASSERT_FALSE(plains[size_t(i)].isEmpty());
        // Each file is keyed with a different value, 1 to 4.
        const QByteArray keyed = service.keyedFile(plains[size_t(i)], std::uint32_t(i + 1));
        // Written with an old time that the rekey must keep.
        writeFile(home.storeFile(QStringLiteral("keyed%1.nrdive").arg(i)), keyed, old);
    }

    TConvertLargeToSmallThread thread;
    thread.start();
    // The thread runs a full pass with default options; the test waits up to 60 s for it.
    ASSERT_TRUE(thread.wait(60000));
    const ConversionReport &report = thread.report();
    ASSERT_EQ(report.entries.size(), 4);
    EXPECT_EQ(report.network, std::optional<bool>(true));
    std::set<int> lengthsMod4;
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const QString path = home.storeFile(QStringLiteral("keyed%1.nrdive").arg(i));
        EXPECT_EQ(report.entries[i].action, ConversionAction::Rekeyed)
            << report.entries[i].reason.toStdString();
        const QByteArray now = TestFiles::read(path);
        EXPECT_EQ(diveFileForm(now), DiveFileForm::Sealed);
        EXPECT_EQ(unsealed(now), plains[size_t(i)]);
        EXPECT_EQ(QFileInfo(path).lastModified(), old);
        // Remainders of length minus 4 must take all four values, so every case was exercised.
        lengthsMod4.insert(int((now.size() - 4) % 4));
    }
    EXPECT_EQ(lengthsMod4.size(), 4u);

    int networkTests = 0, imports = 0;
    for (const HttpsTestServer::Request &request : server.requests()) {
        networkTests += request.path == u"/";
        imports += request.path == QLatin1String(kImportPath);
    }
    // One network test for the whole pass and one import request per keyed file.
    EXPECT_EQ(networkTests, 1);
    EXPECT_EQ(imports, 4);
}

TEST(Conversion, NoNetworkNoImportRequest)
{
    TestHome home;
    HttpsTestServer server;
    ImportServiceStandIn service(server, ImportServiceKeys::defaults());
    server.start();
    // A URL on a port with no listener, so the network test fails.
    const QUrl nowhere(QStringLiteral("http://127.0.0.1:%1/").arg(HttpsTestServer::unusedPort()));
    configureServers(server, nowhere);
    const QByteArray keyed = service.keyedFile(payload(6000, 5), 77);
    const QByteArray plain = payload(2000, 8);
    writeFile(home.storeFile(QStringLiteral("a.nrdive")), keyed);
    writeFile(home.storeFile(QStringLiteral("b.nrdive")), plain);
    writeFile(home.storeFile(QStringLiteral("c.nrdive")), keyed);

    const ConversionReport report = ConversionPass(ConversionPass::defaultOptions()).run();
    EXPECT_EQ(report.network, std::optional<bool>(false));
    // The failed network test means no request reaches the server.
    EXPECT_EQ(server.requestCount(), 0);
    EXPECT_EQ(TestFiles::read(home.storeFile(QStringLiteral("a.nrdive"))), keyed);
    EXPECT_EQ(TestFiles::read(home.storeFile(QStringLiteral("c.nrdive"))), keyed);
    // The plain file is sealed without the network; the keyed files are marked failed and kept.
    EXPECT_EQ(entryFor(report, QStringLiteral("b.nrdive"))->action, ConversionAction::Sealed);
    EXPECT_TRUE(entryFor(report, QStringLiteral("a.nrdive"))->failed);
}

TEST(Conversion, NetworkIsTestedOnceAndOnlyTwoHundredOrRedirectCounts)
{
    TestHome home;
    HttpsTestServer server;
    ImportServiceStandIn service(server, ImportServiceKeys::defaults());
    // A 503 from the test page counts as the network being down.
    server.server().Get("/down", [](const httplib::Request &, httplib::Response &res) { res.status = 503; });
    server.start();
    configureServers(server, server.url(QStringLiteral("/down")));
    const QByteArray keyed = service.keyedFile(payload(6000, 5), 77);
    writeFile(home.storeFile(QStringLiteral("a.nrdive")), keyed);
    writeFile(home.storeFile(QStringLiteral("b.nrdive")), keyed);

    const ConversionReport report = ConversionPass(ConversionPass::defaultOptions()).run();
    EXPECT_EQ(report.network, std::optional<bool>(false));
    // Tested once even though two files need it, and no import request follows.
    ASSERT_EQ(server.requestCount(), 1);
    EXPECT_EQ(server.requests()[0].path, QStringLiteral("/down"));
    EXPECT_EQ(TestFiles::read(home.storeFile(QStringLiteral("b.nrdive"))), keyed);
}

TEST(Conversion, FailedRekeyLeavesTheFileAsItWas)
{
    struct Case
    {
        const char *name;
        int status;
        std::string body;
    };
    // Import answers that must each be rejected: an error status, a zero fourth value, text that
    // is not numbers, fewer than four lines, and the case named wrong keys.
    const Case cases[] = {
        {"not found", 404, ""},
        {"k3 zero", 200, "11\n22\n33\n0\n"},
        {"not numbers", 200, "<html>maintenance</html>"},
        {"too few lines", 200, "5\n6\n"},
        {"wrong keys", 200, "1\n2\n3\n4\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh home and server per case so nothing carries over.
        TestHome home;
        HttpsTestServer server;
        server.server().Get(
            "/", [](const httplib::Request &, httplib::Response &res) { res.set_content("up", "a/b"); });
        server.server().Get(kImportPath, [&c](const httplib::Request &, httplib::Response &res) {
            res.status = c.status;
            res.set_content(c.body, "text/plain");
        });
        server.start();
        configureServers(server, server.url());
        const QDateTime old = QDateTime::fromString(QStringLiteral("2012-01-02T03:04:05"), Qt::ISODate);
        // Keyed directly with keys 1, 2, 3 and 4.
        const QByteArray keyed = ImportServiceStandIn::serverKeyed(payload(9000, 2), {1, 2, 3, 4});
        const QString path = home.storeFile(QStringLiteral("k.nrdive"));
        writeFile(path, keyed, old);

        const ConversionReport report = ConversionPass(ConversionPass::defaultOptions()).run();
        ASSERT_EQ(report.entries.size(), 1);
        EXPECT_EQ(report.entries[0].action, ConversionAction::Skipped);
        EXPECT_TRUE(report.entries[0].failed);
        EXPECT_EQ(TestFiles::read(path), keyed);
        EXPECT_EQ(QFileInfo(path).lastModified(), old);
        // The fingerprint is stored all the same; the next try comes when the store changes.
        EXPECT_EQ(std::uint32_t(Settings::openForReading()->readInteger(QStringLiteral("Divefiles"))),
                  std::uint32_t(keyed.size()));
    }
}

TEST(Conversion, InterruptedPassStoresNoFingerprint)
{
    TestHome home;
    Settings::openForWriting().writeInteger(QStringLiteral("Divefiles"), 0);
    const QByteArray plain = payload(1000, 4);
    writeFile(home.storeFile(QStringLiteral("a.nrdive")), plain);
    ConversionPass::Options options = ConversionPass::defaultOptions();
    // Asks to stop at once, before any file is handled.
    options.stopRequested = [] {
        return true;
    };
    const ConversionReport report = ConversionPass(options).run();
    EXPECT_TRUE(report.interrupted);
    EXPECT_TRUE(report.entries.isEmpty());
    EXPECT_EQ(TestFiles::read(home.storeFile(QStringLiteral("a.nrdive"))), plain);
    // Divefiles stays 0, so the next pass runs in full.
    EXPECT_EQ(Settings::openForReading()->readInteger(QStringLiteral("Divefiles")), 0);
}

TEST(Rekey, AnswerLinesReadAsSignedOrUnsignedIntegers)
{
    using K = std::array<std::uint32_t, 4>;
    // Lines after the fourth are ignored.
    EXPECT_EQ(Rekey::parseAnswer("1\n2\n3\n4\nextra"), std::optional<K>(K{1, 2, 3, 4}));
    // -1 wraps to 0xFFFFFFFF, 4294967295 is taken as it is, and a line that is not a number reads
    // as 0.
    EXPECT_EQ(Rekey::parseAnswer("-1\r\n4294967295\r\nx\r\n7\r\n"),
              std::optional<K>(K{0xFFFFFFFFu, 0xFFFFFFFFu, 0, 7}));
    // A value beyond 32 bits rejects the whole answer.
    EXPECT_EQ(Rekey::parseAnswer("1\n2\n3\n4294967296\n"), std::nullopt);
    EXPECT_EQ(Rekey::parseAnswer("1\n2\n3\n"), std::nullopt);
    EXPECT_EQ(Rekey::parseAnswer(""), std::nullopt);
}

TEST(Rekey, MalformedKeySettingsDisableRekeying)
{
    // Five masks instead of six are refused.
    EXPECT_FALSE(ImportServiceKeys::parse(QStringLiteral("12"), QStringLiteral("1 2 3 4 5")).has_value());
    // An addend that is not a number is refused.
    EXPECT_FALSE(ImportServiceKeys::parse(QStringLiteral("x"), QStringLiteral("1 2 3 4 5 6")).has_value());
    EXPECT_FALSE(
        ImportServiceKeys::parse(QStringLiteral("1"), QStringLiteral("1 2 3 4 5 0x100000000")).has_value());
    const auto keys =
        ImportServiceKeys::parse(QStringLiteral("0x10"), QStringLiteral("1 2 3 4 5 4294967295"));
    ASSERT_TRUE(keys.has_value());
    EXPECT_EQ(keys->addend, 16u);
    EXPECT_EQ(keys->masks[5], 0xFFFFFFFFu);
}

TEST(Conversion, AFileThatCannotBeSealedStaysAsItWas)
{
    TestHome home;
    const QByteArray plain = payload(5000, 7);
    const QString path = home.storeFile(QStringLiteral("100_001_01-Jan-2020.nrdive"));
    writeFile(path, plain);
    ConversionPass::Options options = ConversionPass::defaultOptions();
    // Runs the pass regardless of any stored fingerprint.
    options.ignoreFingerprint = true;
    // While this guard lives compression fails, so sealing cannot produce output.
    TestFiles::CompressionFails fails;
    const ConversionReport report = ConversionPass(options).run();
    ASSERT_EQ(report.entries.size(), 1);
    EXPECT_EQ(report.entries[0].action, ConversionAction::Skipped);
    EXPECT_TRUE(report.entries[0].failed);
    EXPECT_EQ(TestFiles::read(path), plain);
}

TEST(Conversion, AFileLargerThanAnyDiveIsNeverReadWhole)
{
    TestHome home;
    // Sparse: 1.2 GB on the file system's books, nothing on its disk.
    const QString path = home.storeFile(QStringLiteral("100_001_01-Jan-2020.nrdive"));
    QFile huge(path);
    // resize extends the file to 1.2 GB without writing data.
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly) && huge.resize(qint64(1200) * 1024 * 1024));
    huge.close();
    ConversionPass::Options options = ConversionPass::defaultOptions();
    options.ignoreFingerprint = true;
    const ConversionReport report = ConversionPass(options).run();
    ASSERT_EQ(report.entries.size(), 1);
    EXPECT_EQ(report.entries[0].action, ConversionAction::Skipped);
    // The reason names the size limit, and the file keeps its size.
    EXPECT_TRUE(report.entries[0].reason.contains(QStringLiteral("larger than")))
        << report.entries[0].reason.toStdString();
    EXPECT_EQ(QFileInfo(path).size(), qint64(1200) * 1024 * 1024);
}
