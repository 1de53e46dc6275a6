/*
 * Drives TTDCLogThread sessions against a local HTTPS TdcCloudServer and checks what they report,
 * send and store. run() wires the thread's signals through direct connections into a Session
 * record guarded by a mutex, starts the thread and blocks until it ends. It then expects exactly
 * one sessionEnded. CloudFixture gives each test a TestHome and points the server address and this
 * run's CA file at a new server, and TearDown clears the CA file again. Further tests cover
 * next-dive numbering from stored files, the encoding of the registration query and how the token
 * and serials are kept in settings.
 */
#include "DiveFileBuilder.h"
#include "DiveFileName.h"
#include "PdeData.h"
#include "ServerSettings.h"
#include "Settings.h"
#include "StoreFiles.h"
#include "TDCNextDiveFile.h"
#include "TDCQueries.h"
#include "TDCServerAddress.h"
#include "TDCTokenStore.h"
#include "TTDCLogThread.h"
#include "TdcCloudServer.h"
#include "TestFiles.h"
#include "TestHome.h"

#include <QFile>
#include <QMutex>

#include <gtest/gtest.h>

#include <ostream>

// Lets gtest print QString values in failure messages as quoted text.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

const QString kUnit = QStringLiteral("1803-0022");
const QString kUnit2 = QStringLiteral("1803-0031");
// Fixed token for sessions that must already hold one; later tests check it never appears in
// report lines.
const QString kToken = QStringLiteral("0123456789abcdef0123456789abcdef");

// Every test dive file carries the same date, so names are predictable.
QString storedDivePath(const QString &serial, int number)
{
    return Folders::current().storeFolder + diveFileName(serial, number, QDate(2024, 3, 12));
}

// Writes a loadable dive file, which the store then counts as a saved dive.
void touchDive(const QString &serial, int number)
{
    ASSERT_TRUE(TestFiles::write(storedDivePath(serial, number),
                                 DiveFileBuilder(TdcContainerBuilder::exampleDive(number)).bytes()));
}

// What a session reported, in order: lines as they are, connection reports as "<open>" / "<closed>".
struct Session
{
    QStringList lines;
    int beeps = 0;
    bool errorPosted = false;
    bool registered = false;
    int divesImported = 0;

    // Drops connection markers and Received lines, which depend on what arrived, so tests compare
    // only the progress text.
    QStringList textLines() const
    {
        QStringList text;
        for (const QString &line : lines)
            if (!line.startsWith(u'<') && !line.startsWith(QLatin1String("Received ")))
                text.append(line);
        return text;
    }
};

Session run(TTDCLogThread &thread)
{
    Session session;
    // The slots run on the emitting thread through direct connections, so appends to session are
    // guarded by the mutex.
    QMutex mutex;
    QObject::connect(
        &thread, &TTDCLogThread::transferMessage, &thread,
        [&](const QString &line, SessionState state) {
            QMutexLocker lock(&mutex);
            if (!line.isNull())
                session.lines.append(line);
            else
                session.lines.append(state == SessionState::Open ? QStringLiteral("<open>")
                                                                 : QStringLiteral("<closed>"));
        },
        Qt::DirectConnection);
    QObject::connect(
        &thread, &TTDCLogThread::beep, &thread, [&] { ++session.beeps; }, Qt::DirectConnection);
    int ends = 0;
    QObject::connect(
        &thread, &TransferSession::sessionEnded, &thread,
        [&](const SessionResults &results) {
            ++ends;
            session.errorPosted = results.errorPosted;
            session.registered = results.registered;
            session.divesImported = results.divesImported;
        },
        Qt::DirectConnection);
    thread.setWaitsForTesting(false);
    thread.start();
    // wait() blocks until the thread finishes, so every signal has been handled before session is
    // returned.
    thread.wait();
    // Every session hands over its results once, as its last signal.
    EXPECT_EQ(ends, 1);
    return session;
}

Session retrieve(const QStringList &units, const QString &token = kToken)
{
    TTDCLogThread thread;
    thread.setRetrieval(token, units);
    return run(thread);
}

// Stores kToken with these serials, as a finished registration would. The list is copied because
// TDC3divelogacess is passed a mutable list.
void storeToken(const QStringList &units)
{
    QStringList sns = units;
    TDC3divelogacess(false, kToken, sns);
}

// A home, a cloud server trusted through the CA setting for this run, and its address.
struct CloudFixture : ::testing::Test
{
    TestHome home;
    std::unique_ptr<TdcCloudServer> cloud;

    void SetUp() override { useServer(std::make_unique<TdcCloudServer>()); }
    // Clearing the CA file stops a later test from still trusting this server.
    void TearDown() override { ServerSettings::setCaFileForThisRun(QString()); }
    // Swapping the server also repoints the CA file and base address, so a test can switch to a
    // server with other options.
    void useServer(std::unique_ptr<TdcCloudServer> server)
    {
        cloud = std::move(server);
        ServerSettings::setCaFileForThisRun(cloud->caFile());
        TDCServerAddress::setBase(cloud->baseUrl());
    }
};

TEST(TDCNextDiveFile, CountsOnFromTheLastDiveFoundUntilTwentyOneAreMissing)
{
    struct Case
    {
        std::vector<int> stored;
        int next;
    };
    // With 1, 2, 3 and 10 stored, counting goes on from 10 to 11. An empty store, or a lone dive
    // 25 beyond twenty-one gaps, gives 1. With 1 and 21 stored, 21 is still in reach, giving 22.
    // With 1 and 23 stored, 2 through 22 are twenty-one missing, so the count stops at 2.
    const std::vector<Case> cases = {{{1, 2, 3, 10}, 11}, {{}, 1}, {{25}, 1}, {{1, 21}, 22}, {{1, 23}, 2}};
    for (const Case &c : cases) {
        TestHome home;
        for (int n : c.stored)
            touchDive(kUnit, n);
        touchDive(kUnit2, 40); // another unit's dives do not count
        EXPECT_EQ(TDC_NextDiveFile(kUnit, home.folders().storeFolder), c.next) << c.stored.size();
    }
}

// A cut save leaves an empty or unloadable last file: that dive is fetched again.
TEST(TDCNextDiveFile, AnEmptyOrUnloadableLastFileIsNoSavedDive)
{
    for (const QByteArray &bad : {QByteArray(), QByteArray("not a dive")}) {
        TestHome home;
        touchDive(kUnit, 1);
        touchDive(kUnit, 2);
        // The third file exists but is empty or not a dive, so dive 3 is still the next one.
        ASSERT_TRUE(TestFiles::write(storedDivePath(kUnit, 3), bad));
        EXPECT_EQ(TDC_NextDiveFile(kUnit, home.folders().storeFolder), 3) << bad.size();
    }
}

TEST(TDCQueries, RegistrationEncodesEveryReservedCharacter)
{
    // A space becomes %20 rather than +, and each of & = + # % / ? is percent-encoded, so a name
    // cannot add or split query fields.
    EXPECT_EQ(
        TDCQueries::registration({kUnit, kUnit2}, {QStringLiteral("Ann Lee"), QStringLiteral("B&B=+#%/?x")}),
        QStringLiteral("register=1&units=2&sn_1=1803-0022&sn_2=1803-0031&name_1=Ann%20Lee"
                       "&name_2=B%26B%3D%2B%23%25%2F%3Fx"));
}

TEST(TDCTokenStore, KeepsTheTokenOwnerOnlyAndEraseRemovesEverySerial)
{
    TestHome home;
    QStringList sns;
    // Reading with an empty token and no serials yields an empty token.
    EXPECT_TRUE(TDC3divelogacess(false, QString(), sns).isEmpty());
    EXPECT_FALSE(QFile::exists(Settings::filePath())); // reading creates nothing

    QStringList many;
    for (int i = 1; i <= 12; ++i)
        many.append(QStringLiteral("1803-%1").arg(i, 4, 10, QLatin1Char('0')));
    sns = many;
    // Twelve serials go in and the token and list come back unchanged, but only the first ten are
    // listed in settings.
    EXPECT_EQ(TDC3divelogacess(false, kToken, sns), kToken);
    EXPECT_EQ(sns, many);
    EXPECT_EQ(TDCListedSerials(), many.mid(0, 10));
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                            QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                            QFileDevice::WriteOther | QFileDevice::ExeOther;
    // The settings file that holds the token must grant no group or other permissions.
    EXPECT_EQ(QFile::permissions(Settings::filePath()) & others, QFileDevice::Permissions());

    QStringList none;
    // Passing true erases the token and every serial key from the file.
    EXPECT_TRUE(TDC3divelogacess(true, QString(), none).isEmpty());
    const QByteArray file = TestFiles::read(Settings::filePath());
    EXPECT_FALSE(file.contains("TDC-3_sn_")) << file.toStdString();
    EXPECT_FALSE(file.contains("Logtoken"));
}

TEST_F(CloudFixture, RegistersThenRetrievesTheNewDives)
{
    cloud->addDive(kUnit, 1, TdcContainerBuilder::exampleDive(1));
    cloud->addDive(kUnit, 2, TdcContainerBuilder::exampleDive(2));
    cloud->setConfig(kUnit, TdcContainerBuilder::configPayload());
    touchDive(kUnit, 1); // already stored: only dive 2 is asked for

    TTDCLogThread thread;
    const QString name = QStringLiteral("Ann & Bob=+#%");
    // The name holds reserved characters so the server's decoded copy shows whether the encoding
    // survived intact.
    thread.setRegistration(TDCQueries::registration({kUnit}, {name}), {kUnit});
    const Session session = run(thread);

    // Registration logs on, saves the token, then logs on again to retrieve. Only dive 2 is
    // imported, together with the configuration.
    EXPECT_EQ(
        session.textLines(),
        QStringList({QStringLiteral("Logon to cloud server."),
                     QStringLiteral("Registering new details with server...."),
                     QStringLiteral("New logon OK, saved details."), QStringLiteral("Logon to cloud server."),
                     QStringLiteral("Retrieving dives from cloud server...."),
                     QStringLiteral("Starting dive file import."),
                     QStringLiteral("Imported dive: 1803-0022_002"),
                     QStringLiteral("Imported Config data: 1803-0022"), QStringLiteral("Finished import.")}));
    // Each request opens and closes the connection and reports what arrived.
    EXPECT_EQ(session.lines.count(QStringLiteral("<open>")), 2);
    EXPECT_EQ(session.lines.count(QStringLiteral("<closed>")), 2);
    // The line just before the first close reports what was received.
    EXPECT_TRUE(session.lines.at(session.lines.indexOf(QStringLiteral("<closed>")) - 1)
                    .startsWith(QLatin1String("Received ")));
    EXPECT_EQ(session.beeps, 0);
    EXPECT_TRUE(session.registered);
    EXPECT_EQ(session.divesImported, 1);

    EXPECT_EQ(cloud->registeredUnits(), QStringList{kUnit});
    EXPECT_EQ(cloud->registeredNames(), QStringList{name});
    const QList<HttpsTestServer::Request> requests = cloud->requests();
    ASSERT_EQ(requests.size(), 2);
    // Registration sends the serial and encoded name. Retrieval sends the issued token and each
    // serial's next dive number, 2 here because dive 1 is stored.
    EXPECT_EQ(requests.at(0).target,
              "/isapi/divelogdb.nrlm?register=1&units=1&sn_1=1803-0022&name_1=Ann%20%26%20Bob%3D%2B%23%25");
    EXPECT_EQ(requests.at(1).target,
              "/isapi/divelogdb.nrlm?user_token=" + cloud->token().toLatin1() + "&1803-0022=2");

    QStringList sns;
    // The saved token is the one the server issued.
    EXPECT_EQ(TDC3divelogacess(false, QString(), sns), cloud->token());
    EXPECT_EQ(sns, QStringList{kUnit});
    EXPECT_TRUE(StoreFiles::diveNames(home.folders().storeFolder)
                    .contains(QStringLiteral("18030022_002_12-Mar-2024")));
    EXPECT_TRUE(QFile::exists(home.folders().storeFolder + QStringLiteral("18030022.nrconfig")));
}

TEST_F(CloudFixture, RetrievalAsksEachUnitForItsNextDive)
{
    cloud->setToken(kToken);
    cloud->setAnswer(TdcCloudServer::Answer::NoContent);
    for (int n = 1; n <= 3; ++n)
        touchDive(kUnit, n);
    retrieve({kUnit, kUnit2});
    ASSERT_EQ(cloud->requests().size(), 1);
    // Three stored dives make the first unit ask for 4 and the unit with none ask for 1, both in a
    // single request.
    EXPECT_EQ(cloud->requests().at(0).target,
              "/isapi/divelogdb.nrlm?user_token=" + kToken.toLatin1() + "&1803-0022=4&1803-0031=1");
}

TEST_F(CloudFixture, NoContentAndAnEmptyAnswerMeanNoNewDives)
{
    // A no-content answer and an empty OK answer are both no new dives, and neither posts an
    // error.
    for (auto answer : {TdcCloudServer::Answer::NoContent, TdcCloudServer::Answer::Empty200}) {
        cloud->setAnswer(answer);
        const Session session = retrieve({kUnit});
        EXPECT_EQ(session.textLines(),
                  QStringList({QStringLiteral("Logon to cloud server."),
                               QStringLiteral("Retrieving dives from cloud server...."),
                               QStringLiteral("No new dives available. Upload more from the TDC-3.")}));
        EXPECT_FALSE(session.errorPosted);
    }
}

TEST_F(CloudFixture, ErrorAnswersAreReportedAndARefusedLogonForgetsTheUnits)
{
    struct Case
    {
        TdcCloudServer::Answer answer;
        QString line;
        bool tokenKept;
    };
    // Only a refused logon erases the stored token and serials. Not-found and server errors keep
    // them, and every case beeps once and posts an error.
    const std::vector<Case> cases = {
        {TdcCloudServer::Answer::Unauthorized, QStringLiteral("Error:  logon failed - try again."), false},
        {TdcCloudServer::Answer::NotFound, QStringLiteral("Error:  404 web site not found / busy."), true},
        {TdcCloudServer::Answer::ServerError, QStringLiteral("Error: HTTP/1.1 500 Internal Server Error"),
         true},
    };
    for (const Case &c : cases) {
        // Stored again each round because the previous case may have erased it.
        storeToken({kUnit, kUnit2});
        cloud->setAnswer(c.answer);
        const Session session = retrieve({kUnit, kUnit2});
        EXPECT_EQ(session.textLines().last(), c.line);
        EXPECT_EQ(session.beeps, 1);
        EXPECT_TRUE(session.errorPosted);
        QStringList sns;
        EXPECT_EQ(TDC3divelogacess(false, QString(), sns).isEmpty(), !c.tokenKept) << c.line.toStdString();
        EXPECT_EQ(TDCListedSerials().isEmpty(), !c.tokenKept);
    }
}

TEST_F(CloudFixture, GoesDirectWhateverProxyIsStored)
{
    HttpsTestServer::Options plain;
    plain.tls = false;
    HttpsTestServer proxy(plain);
    // This proxy fails every request, so the import can succeed only if the session goes direct;
    // its zero request count confirms that.
    proxy.server().Get(".*", [](const httplib::Request &, httplib::Response &res) { res.status = 502; });
    proxy.start();
    ASSERT_TRUE(PdeData::WriteProxy(QStringLiteral("127.0.0.1"), QString::number(proxy.port())));
    cloud->addDive(kUnit, 1, TdcContainerBuilder::exampleDive(1));

    TTDCLogThread thread;
    thread.setRegistration(TDCQueries::registration({kUnit}, {QStringLiteral("Ann Lee")}), {kUnit});
    const Session session = run(thread);
    EXPECT_EQ(session.divesImported, 1) << session.textLines().join(u'|').toStdString();
    EXPECT_EQ(proxy.requestCount(), 0);
}

TEST_F(CloudFixture, ARedirectReplacesTheAddressForLaterRequests)
{
    cloud->addDive(kUnit, 1, TdcContainerBuilder::exampleDive(1));
    cloud->setRedirect(true);
    TTDCLogThread thread;
    thread.setRegistration(TDCQueries::registration({kUnit}, {QStringLiteral("Ann Lee")}), {kUnit});
    const Session session = run(thread);
    EXPECT_EQ(session.divesImported, 1);
    QStringList paths;
    for (const HttpsTestServer::Request &r : cloud->requests())
        paths.append(r.path);
    // Registration: redirected once. Retrieval: straight to the new address.
    EXPECT_EQ(paths, QStringList({QStringLiteral("/isapi/divelogdb.nrlm"),
                                  QStringLiteral("/moved/isapi/divelogdb.nrlm"),
                                  QStringLiteral("/moved/isapi/divelogdb.nrlm")}));
    // The stored address keeps no query string after following the redirect.
    EXPECT_EQ(TDCServerAddress::current().query(), QString());
}

TEST_F(CloudFixture, ServersThatCannotBeTrustedOrOnlySpeakTls13AreRefused)
{
    HttpsTestServer::Options tls13;
    tls13.tls13Only = true;
    // A server that offers only TLS 1.3 is refused before it handles any request.
    useServer(std::make_unique<TdcCloudServer>(tls13));
    Session session = retrieve({kUnit});
    EXPECT_TRUE(session.textLines().last().startsWith(QLatin1String("Error: ")))
        << session.textLines().last().toStdString();
    EXPECT_EQ(session.beeps, 1);
    EXPECT_EQ(cloud->requests().size(), 0);

    // A normal server is refused too once its CA is no longer trusted for this run, and no report
    // line may show the token.
    useServer(std::make_unique<TdcCloudServer>());
    ServerSettings::setCaFileForThisRun(QString());
    session = retrieve({kUnit});
    EXPECT_TRUE(session.textLines().last().startsWith(QLatin1String("Error: ")));
    EXPECT_EQ(cloud->requests().size(), 0);
    for (const QString &line : session.lines)
        EXPECT_FALSE(line.contains(kToken)) << line.toStdString();
}

TEST_F(CloudFixture, ARedirectToPlainHttpIsRefusedSoTheTokenStaysOnTls)
{
    HttpsTestServer::Options plainOptions;
    plainOptions.tls = false;
    HttpsTestServer plain(plainOptions);
    plain.server().Get("/isapi/divelogdb.nrlm",
                       [](const httplib::Request &, httplib::Response &response) { response.status = 204; });
    plain.start();
    HttpsTestServer secure;
    secure.server().Get(
        "/isapi/divelogdb.nrlm", [&plain](const httplib::Request &request, httplib::Response &response) {
            // The secure server redirects each request to the same target on the plain server.
            response.set_redirect(plain.url(QString::fromStdString(request.target)).toString().toStdString(),
                                  302);
        });
    secure.start();
    ServerSettings::setCaFileForThisRun(secure.caFile());
    TDCServerAddress::setBase(secure.url());

    // The session ends in an error and the plain server sees no request, so the token never
    // travels over plain HTTP.
    const Session session = retrieve({kUnit});
    EXPECT_TRUE(session.textLines().last().startsWith(QLatin1String("Error: ")));
    EXPECT_EQ(secure.requestCount(), 1);
    EXPECT_EQ(plain.requestCount(), 0);
}

TEST_F(CloudFixture, ARegistrationAnswerWithoutATokenEndsTheSession)
{
    cloud->setAnswer(TdcCloudServer::Answer::Body, "no token here");
    TTDCLogThread thread;
    thread.setRegistration(TDCQueries::registration({kUnit}, {QStringLiteral("Ann Lee")}), {kUnit});
    const Session session = run(thread);
    // The session stops after the registering line and saves no token.
    EXPECT_EQ(session.textLines().last(), QStringLiteral("Registering new details with server...."));
    EXPECT_FALSE(session.registered);
    QStringList sns;
    EXPECT_TRUE(TDC3divelogacess(false, QString(), sns).isEmpty());
}

TEST_F(CloudFixture, AHostileAnswerWritesNothingOutsideTheStore)
{
    storeToken({kUnit});
    // The LOG record's serial climbs out of the store and its length overruns the answer.
    cloud->setAnswer(TdcCloudServer::Answer::Body,
                     TdcContainerBuilder()
                         .log(QStringLiteral("../../../"), {{1, TdcContainerBuilder::exampleDive(1)}})
                         .lastLength(5000)
                         .build());
    const Session session = retrieve({kUnit});
    // The answer counts as no new dives, and the store stays empty.
    EXPECT_TRUE(session.textLines().contains(QStringLiteral("No new dives.  Upload more from TDC-3")));
    EXPECT_TRUE(StoreFiles::withSuffix(home.folders().storeFolder, QString()).isEmpty());
}

} // namespace
