/*
 * Tests the online parts of the main window: the dive database upload from DataBaseTab with its
 * TFUploadProgress window, the update check and proxy entry in UpdateCheckPanel, and the update
 * reminder at startup. init gives each test a fresh TestHome and a URL handler that records URLs
 * instead of opening them, and cleanup removes the handler before the home goes. Tests that need a
 * server start an HttpsTestServer and write its CA file and URL into the settings through
 * useServer before building the widget under test. Answers to MessageBox and InputBox are queued
 * before the action that asks, and the box texts are checked afterwards.
 */
#include "DataBaseTab.h"
#include "DiveDatabaseStandIn.h"
#include "DiveFileBuilder.h"
#include "IniFile.h"
#include "InputBox.h"
#include "MessageBox.h"
#include "PageControl.h"
#include "PdeData.h"
#include "RadioGroup.h"
#include "Settings.h"
#include "TFDLManager.h"
#include "TFUploadProgress.h"
#include "TestHome.h"
#include "UpdateCheckPanel.h"
#include "UrlOpener.h"
#include "VDBData.h"
#include "X1LogBuilder.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <memory>

class OnlineWindowTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestHome> m_home;
    // URLs passed to the handler installed in init, in order; an empty list shows that no download
    // or browser page was offered.
    QList<QUrl> m_opened;

    // Starts the server and points the setting at it, trusting its certificate.
    static void useServer(HttpsTestServer &server, const char *setting, const QString &path)
    {
        server.start();
        // The CA file goes in first, so the server URL written next is reached with this server's
        // certificate.
        Settings s = Settings::openForWriting();
        s.writeString(QStringLiteral("Servers/CAFile"), server.caFile());
        s.writeString(QLatin1String(setting), server.url(path).toString());
    }

    // Writes count X1 dive files numbered 1 to count into the store folder, each with one gas of
    // 79 percent N2 and one sample at 900 cm; dives(12) gives dives 1 to 12, so the upload test
    // then looks up the key ending in _012.
    void dives(int count)
    {
        for (int i = 1; i <= count; ++i)
            X1LogBuilder()
                .diveNumber(i)
                .gas({.n2 = 79})
                .sample({.depthCm = 900})
                .diveFile()
                .writeTo(m_home->folders().storeFolder);
    }

    // Reads the integer "state" of the section named by key from the file at VDBData::filePath(),
    // giving 0 when it is absent; keys here join an eight-digit serial and a three-digit dive
    // number, as in "00004711_012".
    static int state(const QString &key)
    {
        return IniFile(VDBData::filePath()).readInteger(key, QStringLiteral("state"), 0);
    }

private Q_SLOTS:
    void init()
    {
        m_home = std::make_unique<TestHome>();
        m_opened.clear();
        // The comma expression appends the URL and then yields true, so the opener reports success
        // without any browser starting.
        UrlOpener::setHandler([this](const QUrl &url) { return m_opened << url, true; });
        // Uploads only when a test asks for one.
        Settings::openForWriting().writeInteger(QStringLiteral("VDBOnlineSubmit"), 1);
    }

    void cleanup()
    {
        // Removing the handler first means no later URL can reach a lambda that captured this
        // test.
        UrlOpener::setHandler({});
        m_home.reset();
    }

    void progressWindowShowsAWholeErrorText()
    {
        TFUploadProgress window;
        // The window is first shown with an empty status, so the long text set afterwards has to
        // make the label and the window grow.
        window.Status(QString());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.Status(QStringLiteral("Error: first line of the server's answer\nsecond line\nthird line\n"
                                     "fourth line, which is rather longer than the others and wraps\n"
                                     "fifth line\nlast line"));
        // The label is found by its object name, so renaming it in the window breaks this lookup.
        auto *label = window.findChild<QLabel *>(QStringLiteral("LabelInfo"));
        QVERIFY(label);
        // The height is polled because the new size only arrives after the layout has processed
        // events; on failure the message prints the actual height and the needed height.
        QTRY_VERIFY2(
            label->height() >= label->heightForWidth(label->width()),
            qPrintable(
                QStringLiteral("%1 < %2").arg(label->height()).arg(label->heightForWidth(label->width()))));
        // The label's rectangle, mapped into window coordinates, must lie wholly inside the
        // window, so no line is cut off at an edge.
        QVERIFY(window.rect().contains(QRect(label->mapTo(&window, QPoint()), label->size())));
        // Setting the environment variable saves a picture of the window for inspection; without
        // it nothing is written.
        if (const QString folder = qEnvironmentVariable("NRDLM_WINDOW_PICTURES"); !folder.isEmpty())
            window.grab().save(folder + QStringLiteral("/upload-progress.png"));
    }

    void confirmedUploadShowsItsProgress()
    {
        HttpsTestServer server;
        DiveDatabaseStandIn database(server);
        useServer(server, "Servers/DiveDatabase", QLatin1String(DiveDatabaseStandIn::kPath));
        dives(12);
        TFDLManager window({});
        DataBaseTab *tab = window.dataBaseTab();
        QSignalSpy finished(tab, &DataBaseTab::uploadFinished);

        tab->findChild<QPushButton *>(QStringLiteral("BtnDataBase"))->click();
        // A click sets VDBUpload to 2 at once, before the run finishes; it returns to 0 when the
        // run ends.
        QCOMPARE(tab->VDBUpload, 2);
        QTRY_VERIFY(tab->progressWindow()->isVisible());
        // A second request while one runs is ignored.
        tab->BtnDataBaseClick();
        tab->requestUpload();
        // The upload runs against a real local HTTPS server, so up to 20 seconds are allowed.
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 20000);
        QCOMPARE(finished[0][0].value<VDBUploadRun::Outcome>(), VDBUploadRun::Outcome::Uploaded);
        QCOMPARE(database.archives().size(), 2);
        QCOMPARE(tab->VDBUpload, 0);
        // After the run the tab no longer holds a worker thread.
        QVERIFY(!tab->VDBThread());
        QTRY_VERIFY(!tab->progressWindow()->isVisible());
        QCOMPARE(tab->progressWindow()->statusText(), QStringLiteral("Dive logs uploaded to Nereon server."));
        QCOMPARE(tab->progressWindow()->position(), 100);
        // The last of the twelve dives is marked with state 3 once it has been uploaded.
        QCOMPARE(state(QStringLiteral("00004711_012")), 3);
    }

    void manualChoiceAsksFirstAutomaticDoesNot()
    {
        HttpsTestServer server;
        DiveDatabaseStandIn database(server);
        useServer(server, "Servers/DiveDatabase", QLatin1String(DiveDatabaseStandIn::kPath));
        dives(2);
        TFDLManager window({});
        DataBaseTab *tab = window.dataBaseTab();
        QSignalSpy finished(tab, &DataBaseTab::uploadFinished);

        // Cancel is queued before the request, so the confirmation box is answered without a user.
        MessageBox::setNextAnswer(QMessageBox::Cancel);
        window.requestDatabaseUpload();
        QTRY_COMPARE(
            MessageBox::lastText(),
            QStringLiteral(
                "Database upload requested|These dives should be added to the database.  Continue?"));
        // After Cancel, nothing is queued and the server has received no archive.
        QCOMPARE(tab->VDBUpload, 0);
        QVERIFY(database.archives().isEmpty());

        // Automatic: silent, no question and no progress window.
        tab->radioGroupVDB()->setItemIndex(0);
        window.requestDatabaseUpload();
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 20000);
        QCOMPARE(finished[0][0].value<VDBUploadRun::Outcome>(), VDBUploadRun::Outcome::Uploaded);
        QVERIFY(!tab->progressWindow()->isVisible());
        // Both stored dives are uploaded, and the later one is marked with state 3.
        QCOMPARE(state(QStringLiteral("00004711_002")), 3);
    }

    void cancelStopsAWaitingUpload()
    {
        HttpsTestServer server;
        DiveDatabaseStandIn database(server);
        server.server().Get("/slow", [](const httplib::Request &, httplib::Response &res) {
            std::this_thread::sleep_for(std::chrono::seconds(10));
            res.set_content("OK", "text/plain");
        });
        useServer(server, "Servers/DiveDatabase", QStringLiteral("/slow"));
        dives(1);
        TFDLManager window({});
        DataBaseTab *tab = window.dataBaseTab();
        QSignalSpy finished(tab, &DataBaseTab::uploadFinished);
        tab->BtnDataBaseClick();
        QTRY_COMPARE(tab->progressWindow()->statusText(),
                     QStringLiteral("Sending dives to Nereon web site...."));
        QElapsedTimer clock;
        clock.start();
        tab->progressWindow()->cancelButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 8000);
        // Finishing in under eight seconds shows that Cancel does not wait for the ten-second
        // reply.
        QVERIFY(clock.elapsed() < 8000);
        QCOMPARE(finished[0][0].value<VDBUploadRun::Outcome>(), VDBUploadRun::Outcome::Cancelled);
        QTRY_VERIFY(!tab->progressWindow()->isVisible());
        // A cancelled upload leaves the dive's state at 0.
        QCOMPARE(state(QStringLiteral("00004711_001")), 0);
    }

    void updateCheckOffersTheNewVersion()
    {
        HttpsTestServer server;
        std::string answer = "126,www.nereon.example/nrdlm126.exe";
        // The handler captures answer by reference, so assigning to it later changes the next
        // reply without restarting the server.
        server.server().Get("/updates.php", [&answer](const httplib::Request &, httplib::Response &res) {
            res.set_content(answer, "text/plain");
        });
        useServer(server, "Servers/UpdateServer", QStringLiteral("/updates.php"));
        UpdateCheckPanel panel;
        panel.setVersion(QStringLiteral("2.31"));
        panel.show();

        MessageBox::setNextAnswer(QMessageBox::Cancel);
        panel.findChild<QPushButton *>(QStringLiteral("ButtonUpdates"))->click();
        QCOMPARE(
            MessageBox::lastText(),
            QStringLiteral("Program updates available.|New program version v1.26 is available now.  Download "
                           "it now?"));
        // Even after Cancel the panel keeps offering the download: the label text is bold and the
        // download button is visible.
        QCOMPARE(panel.labelUpdates()->text(), QStringLiteral("Download new version now..."));
        QVERIFY(panel.labelUpdates()->font().bold());
        QVERIFY(panel.buttonNewDownload()->isVisible());
        QVERIFY(m_opened.isEmpty());

        // With Ok, the URL is handed to the handler and the panel closes.
        MessageBox::setNextAnswer(QMessageBox::Ok);
        panel.ButtonUpdatesClick();
        QCOMPARE(m_opened, QList<QUrl>{QUrl(QStringLiteral("http://www.nereon.example/nrdlm126.exe"))});
        QVERIFY(!panel.isVisible()); // the program ends

        answer = "current";
        // The same panel asks again, and the reply "current" turns the label to the up-to-date
        // message.
        panel.ButtonUpdatesClick();
        QCOMPARE(panel.labelUpdates()->text(), QStringLiteral("This is the current version."));
    }

    void updateCheckWithoutNetworkOffersTheBrowser()
    {
        // A plain http URL on a port with nothing listening makes the request fail, which produces
        // the no-connection box.
        Settings::openForWriting().writeString(
            QStringLiteral("Servers/UpdateServer"),
            QStringLiteral("http://127.0.0.1:%1/updates.php").arg(HttpsTestServer::unusedPort()));
        UpdateCheckPanel panel;
        panel.setVersion(QStringLiteral("2.31"));
        // No means no browser page and no label text.
        MessageBox::setNextAnswer(QMessageBox::No);
        panel.ButtonUpdatesClick();
        QVERIFY(MessageBox::lastText().startsWith(QStringLiteral("Unable to make a network connection")));
        QVERIFY(panel.labelUpdates()->text().isEmpty());
        QVERIFY(m_opened.isEmpty());
        MessageBox::setNextAnswer(QMessageBox::Yes);
        panel.ButtonUpdatesClick();
        QCOMPARE(m_opened.size(), 1);
        // With Yes one URL is opened, and its query carries the version without its dot: "2.31"
        // becomes "version=231".
        QCOMPARE(m_opened[0].query(), QStringLiteral("version=231"));
    }

    void proxyIsStoredOnlyWhenBothAreConfirmed()
    {
        UpdateCheckPanel panel;
        // The first box gets a host and the second is cancelled, shown by nullopt; the prompts
        // come in the order host, then port.
        InputBox::setNextAnswers({QStringLiteral("10.1.2.3"), std::nullopt});
        panel.ButtonProxyClick();
        QCOMPARE(InputBox::prompts(), QStringList({QStringLiteral("proxy IP address.. eg. 192.168.123.123"),
                                                   QStringLiteral("proxy port number.. eg. 8080")}));
        QString host;
        QString port;
        // A cancelled port leaves no proxy stored, so ReadProxy returns false.
        QVERIFY(!PdeData::ReadProxy(host, port));

        InputBox::setNextAnswers({QStringLiteral("10.1.2.3"), QStringLiteral("8080")});
        panel.ButtonProxyClick();
        QVERIFY(PdeData::ReadProxy(host, port));
        QCOMPARE(host, QStringLiteral("10.1.2.3"));
        QCOMPARE(port, QStringLiteral("8080"));
    }

    void reminderAsksAndChecksOnYes()
    {
        HttpsTestServer server;
        server.server().Get("/updates.php", [](const httplib::Request &, httplib::Response &res) {
            res.set_content("current", "text/plain");
        });
        useServer(server, "Servers/UpdateServer", QStringLiteral("/updates.php"));
        // The reminder setting and the Yes answer are both in place before the window is built, so
        // the check runs while it starts.
        Settings::openForWriting().writeInteger(QStringLiteral("NewVersionCheck"), 1);
        MessageBox::setNextAnswer(QMessageBox::Yes);
        TFDLManager window({});
        QTRY_COMPARE(window.updateCheckPanel()->labelUpdates()->text(),
                     QStringLiteral("This is the current version."));
        // Answering Yes selects the utilities tab, and the server is asked exactly once.
        QCOMPARE(window.pageControl()->currentIndex(), int(TFDLManager::tabUtils));
        QCOMPARE(server.requestCount(), 1);
    }
};

QTEST_MAIN(OnlineWindowTest)
#include "OnlineWindowTest.moc"
