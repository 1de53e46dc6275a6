/*
 * Tests the RetrieveTab transfers in the main window from an X1 simulator, a DR5/X file volume and
 * a TDC-3 cloud server, along with the check list dialog, the PIN and device hot keys, and the
 * store lock that keeps two transfers apart. Helpers build bookmark pages, filter stored bookmarks
 * by file stem, set up an X1 window or a TDC-3 cloud, press OK in a modal dialog from a zero-delay
 * timer, and click radio buttons with the mouse. Each transfer is started from the tab and awaited
 * through a spy on transferFinished. The results are then read from the memo, which lists the
 * newest line first, and from the state label, the last message box text, the store files, the
 * bookmarks and the dive states.
 */
#include "RetrieveTab.h"
#include "Bookmarks.h"
#include "CheckListWidth.h"
#include "ConfigTab.h"
#include "DiveFileBuilder.h"
#include "DiveLogsTab.h"
#include "Dr5VolumeBuilder.h"
#include "Dr5VolumeImage.h"
#include "InputBox.h"
#include "MessageBox.h"
#include "PageControl.h"
#include "PdeData.h"
#include "RadioGroup.h"
#include "ServerSettings.h"
#include "StoreFiles.h"
#include "StoreLock.h"
#include "TDCServerAddress.h"
#include "TDCTokenStore.h"
#include "TFCheckList.h"
#include "TFDLManager.h"
#include "TFTDCLogs.h"
#include "TdcCloudServer.h"
#include "TestHome.h"
#include "X1FlashImageBuilder.h"
#include "X1Simulator.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QtEndian>

#include <atomic>
#include <memory>

namespace {

// Upper bound for each wait on a transfer, in milliseconds: 60 seconds.
constexpr int kTransferTimeoutMs = 60000;

// A bookmark page: entries of (dive number, seconds, text).
QByteArray bookmarkPage(const QList<std::tuple<int, int, QString>> &entries)
{
    // The page is 444 zero bytes, stored little-endian: a 32-bit word at offset 0, then 22-byte
    // slots from offset 4, which leaves room for 20 slots, because 4 + 20 × 22 = 444.
    QByteArray page(444, '\0');
    const auto put32 = [&](int at, quint32 v) {
        qToLittleEndian(v, page.data() + at);
    };
    const auto put16 = [&](int at, quint16 v) {
        qToLittleEndian(v, page.data() + at);
    };
    put32(0, 0x3EB3DC08);
    int slot = 0;
    for (const auto &[dive, seconds, text] : entries) {
        // Each slot holds a 32-bit time, a 16-bit dive number at +4 and up to eight UTF-16
        // characters at +6; the second entry starts at 4 + 22 = 26.
        const int at = 4 + 22 * slot++;
        put32(at, quint32(seconds * 4 + 3)); // quarter seconds: the odd quarters are dropped
        put16(at + 4, quint16(dive));
        // Text longer than eight characters is cut off, and shorter text leaves the remaining
        // characters zero; " Turtle " fills exactly eight.
        for (int c = 0; c < std::min<int>(8, int(text.size())); ++c)
            put16(at + 6 + 2 * c, text.at(c).unicode());
    }
    return page;
}

// Collects the bookmarks whose FileName equals the given stem, in the order Bookmarks() returns
// them.
QList<TBookMark> marksOf(const QString &fileName)
{
    QList<TBookMark> marks;
    for (const TBookMark &mark : Bookmarks()) {
        if (mark.FileName == fileName)
            marks.append(mark);
    }
    return marks;
}

// A main window with the X1 chosen whose transfers talk to a simulator of three dives; no pauses.
struct X1Window
{
    // Members are initialised in the order they are declared: the simulator is built and started
    // before the window takes its slave path on the command line, and tab comes from the finished
    // window.
    X1Simulator sim;
    bool started;
    TFDLManager window;
    RetrieveTab *tab;

    // Turns session pauses off, shows the window and chooses the X1 through setItemIndex, so no
    // mouse click is needed.
    X1Window(int samples, const X1SimConfig &config)
        : sim(threeDives(samples), config), started(sim.start()),
          window({QStringLiteral("--port=") + sim.slavePath()}), tab(window.retrieveTab())
    {
        tab->setSessionPausesForTesting(false);
        window.show();
        tab->diveComputer()->setItemIndex(RetrieveTab::dcX1);
    }

    // Builds a flash image holding dives 1 to 3 with samples samples each, plus a configuration.
    static X1FlashImage threeDives(int samples)
    {
        X1FlashImageBuilder builder;
        for (int n = 1; n <= 3; ++n)
            builder.addDive(X1FlashImageBuilder::exampleLog(n, samples));
        builder.configuration();
        return builder.build();
    }
};

// A TDC-3 cloud server the window's sessions talk to, with a unit registered before.
struct Tdc3Cloud
{
    // Built before the constructor body runs, so its CA file and base URL are ready when the
    // settings are pointed at it.
    TdcCloudServer server;

    // Points the CA file and the TDC base address at this server, gives it the token and registers
    // unit "1803-0022" with that token through TDC3divelogacess.
    Tdc3Cloud()
    {
        ServerSettings::setCaFileForThisRun(server.caFile());
        TDCServerAddress::setBase(server.baseUrl());
        const QString token = QStringLiteral("0123456789abcdef0123456789abcdef");
        server.setToken(token);
        QStringList units{QStringLiteral("1803-0022")};
        TDC3divelogacess(false, token, units);
    }
    // Clears the CA file for the run, so a later test does not keep this server's certificate.
    ~Tdc3Cloud() { ServerSettings::setCaFileForThisRun(QString()); }
};

// Presses OK in "TDC-3 Logs" if it shows: a retrieval with the stored token.
void acceptTdcLogsWhenShown()
{
    // The zero-delay timer fires once events are processed, which happens inside the modal loop of
    // the dialog opened by the next start, so this must be called just before the click; if the
    // active modal widget is not a TFTDCLogs, nothing is pressed.
    QTimer::singleShot(0, [] {
        if (auto *dialog = qobject_cast<TFTDCLogs *>(QApplication::activeModalWidget()))
            dialog->ButtonOK->click();
    });
}

void clickRadio(RadioGroup *group, int index)
{
    // Takes the index-th QRadioButton child as findChildren returns it and clicks it 6 pixels in
    // from its left edge, halfway down, like a real user.
    QRadioButton *button = group->findChildren<QRadioButton *>().at(index);
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
}

} // namespace

class RetrieveTabTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each test runs in its own fresh home, which cleanup removes.
    void init() { m_home = std::make_unique<TestHome>(); }
    void cleanup() { m_home.reset(); }

    void x1TransferStoresNewDivesWithTheirBookmarksAndReportsInOrder()
    {
        // The logs are kept so that dive 1 can also be written into the store from the same log.
        std::vector<X1LogBuilder> logs;
        X1FlashImageBuilder builder;
        for (int n = 1; n <= 3; ++n) {
            logs.push_back(X1FlashImageBuilder::exampleLog(n, 60));
            builder.addDive(logs.back());
        }
        // Dive 1 is in the store already, without bookmarks: it gets the device's.
        const QString name1 = logs[0]
                                  .diveFile()
                                  .serial(QStringLiteral("123456"))
                                  .diveNumber(1)
                                  .date(QDate(2024, 1, 1))
                                  .writeTo(m_home->folders().storeFolder);
        // The stem is the stored file name without its extension; bookmarks are matched against
        // it.
        const QString stem1 = QFileInfo(name1).completeBaseName();
        // Marks for dives 1, 2, 3 and 7; the device holds only dives 1 to 3, and the total of 3
        // checked later shows that the mark for dive 7 is not kept.
        builder.bookmarks(bookmarkPage({{1, 30, QStringLiteral("Old")},
                                        {2, 40, QStringLiteral(" Turtle ")},
                                        {3, 50, QStringLiteral("Wreck")},
                                        {7, 60, QStringLiteral("Gone")}}));
        builder.calibration(true, QByteArray(504, 'c'));
        builder.configuration(0x389A01F0, 0);
        X1Simulator sim(builder.build());
        QString error;
        QVERIFY2(sim.start(&error), qPrintable(error));

        TFDLManager window({QStringLiteral("--port=") + sim.slavePath()});
        // Exactly one database upload request is expected once new dives have been stored.
        QSignalSpy uploads(&window, &TFDLManager::databaseUploadRequested);
        RetrieveTab *tab = window.retrieveTab();
        tab->setSessionPausesForTesting(false);
        // The test starts on the upload tab so that the later switch to "Dive logs" can be seen.
        window.pageControl()->setCurrentIndex(TFDLManager::tabUpload);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        // A stored bookmark of dive 2 at the same moment is replaced, never doubled.
        const QString stem2 = QStringLiteral("00123456_002_02-Jan-2024");
        QVERIFY(AddBookmark(40, 2, stem2, QStringLiteral("before")));

        // What had happened when "Dive logs" came up: calibrations saved, no report yet.
        bool calibrationFirst = false;
        bool reportLater = false;
        // The config memo text before the transfer; if it is unchanged when "Dive logs" comes up,
        // the settings report had not yet been written.
        const QString placeholder = window.configTab()->memo()->toPlainText();
        // The lambda captures locals by reference and is connected for the whole test, so it has
        // to fire before this function returns.
        connect(window.pageControl(), &QTabWidget::currentChanged, this, [&](int index) {
            if (index != TFDLManager::tabView)
                return;
            calibrationFirst =
                !QDir(m_home->folders().storeFolder).entryList({QStringLiteral("*.calib")}).isEmpty();
            reportLater = window.configTab()->memo()->toPlainText() == placeholder;
        });

        clickRadio(tab->diveComputer(), RetrieveTab::dcX1);
        // Where this machine has no driver for the attachment, "Install Drivers" shows with its folder.
        QCOMPARE(
            tab->stateLabel()->text(),
            tab->driversButton()->isVisible()
                ? QStringLiteral("Drivers located at:   ") + window.driversFolder()
                : QStringLiteral(
                      "Prepare X1: Plug in power, USB cable, Select History, PC data upload, left tap."));
        // Ok is queued for the transfer status box.
        MessageBox::setNextAnswer(QMessageBox::Ok);
        QSignalSpy finished(tab, &RetrieveTab::transferFinished);
        QTest::mouseClick(tab->startButton(), Qt::LeftButton);
        // Right after Start, Start is disabled and Abort enabled until the session ends.
        QVERIFY(!tab->startButton()->isEnabled());
        QVERIFY(tab->abortButton()->isEnabled());
        QVERIFY(!window.pageControl()->changeAllowed()); // the tabs stay while the X1 talks
        QVERIFY(finished.wait(kTransferTimeoutMs));
        QVERIFY(window.pageControl()->changeAllowed());

        // The memo lists the newest line first, so the first line is the closing message and the
        // last two are the first ones written.
        const QStringList lines = tab->memoLines();
        QCOMPARE(lines.last(), QStringLiteral("Starting Nereon data tranfer"));
        QCOMPARE(lines.at(lines.size() - 2), QStringLiteral("Starting connection to X1..."));
        QCOMPARE(lines.first(), QStringLiteral("USB connection to X1 closed."));
        QVERIFY(lines.contains(QStringLiteral("Last dive in X1 divelog memory is dive #003")));
        QCOMPARE(tab->stateLabel()->text(), QStringLiteral("Closed Connection"));
        // At the end the progress bar is full and the bytes label is empty.
        QVERIFY(tab->progressBar()->maximum() > 0);
        QCOMPARE(tab->progressBar()->value(), tab->progressBar()->maximum());
        QVERIFY(tab->bytesLabel()->text().isEmpty());
        QVERIFY(tab->startButton()->isEnabled());
        QVERIFY(!tab->abortButton()->isEnabled());
        QCOMPARE(tab->X1_sn, QStringLiteral("123456"));

        // Only dives 2 and 3 are listed, because dive 1 was already stored; the text keeps its
        // CRLF pairs and the trailing ", ".
        QCOMPARE(
            MessageBox::lastText(),
            QStringLiteral("Dive data transfer status|The following dive numbers were copied from the X1 "
                           "and Nereon:\r\n\r\n2, 3, "));
        QVERIFY(calibrationFirst);
        QVERIFY(reportLater);
        QCOMPARE(window.pageControl()->currentIndex(), int(TFDLManager::tabView));
        // The master list holds three files: the one already stored and the two new ones.
        QCOMPARE(window.diveLogs()->masterFileList().size(), 3);
        QCOMPARE(uploads.size(), 1);

        QCOMPARE(marksOf(stem1).size(), 1);
        QCOMPARE(marksOf(stem1).first().Comment, QStringLiteral("Old"));
        // The stored "before" mark of dive 2 at 40 seconds is replaced by the device's mark at the
        // same time, trimmed to "Turtle".
        const QList<TBookMark> dive2 = marksOf(stem2);
        QCOMPARE(dive2.size(), 1);
        QCOMPARE(dive2.first().Comment, QStringLiteral("Turtle"));
        QCOMPARE(dive2.first().DiveTime, 40);
        QCOMPARE(dive2.first().Location, 1);
        QCOMPARE(marksOf(QStringLiteral("00123456_003_03-Jan-2024")).size(), 1);
        // Three marks in all: one for each dive on the device, and none for dive 7.
        QCOMPARE(Bookmarks().size(), 3);

        // The two new dives are registered with state ssSurveyStart.
        const PdeData::DiveStates states = PdeData::ReadAllStates();
        for (const char *key : {"00123456_002", "00123456_003"}) {
            const qsizetype at = states.keys.indexOf(QLatin1String(key));
            QVERIFY(at >= 0);
            QCOMPARE(states.states.at(at), int(ssSurveyStart));
        }
        QVERIFY(window.pageControl()->isTabVisible(TFDLManager::tabDAN)); // the registration made its file

        // Saving the device configuration writes LastConfig.x1 at the size checked here.
        QCOMPARE(QFileInfo(m_home->storeFile(QStringLiteral("LastConfig.x1"))).size(), 740);
        QVERIFY(window.configTab()->memo()->toPlainText().startsWith(QStringLiteral("X1 Settings:\n")));
        // The config memo switches to the "System" font for the settings report.
        QCOMPARE(window.configTab()->memo()->font().family(), QStringLiteral("System"));
    }

    void transferWithoutNewDivesShowsOnlyTheReport()
    {
        // The X1's only dive is in the store already.
        const X1LogBuilder log = X1FlashImageBuilder::exampleLog(1, 20);
        // The file for dive 1 uses the same serial and date the transfer would give it, so the
        // device's only dive counts as already stored.
        log.diveFile()
            .serial(QStringLiteral("123456"))
            .date(QDate(2024, 1, 1))
            .writeTo(m_home->folders().storeFolder);
        X1FlashImageBuilder builder;
        builder.addDive(log);
        builder.configuration(0x389A01A0, 0);
        X1Simulator sim(builder.build());
        QVERIFY(sim.start());
        TFDLManager window({QStringLiteral("--port=") + sim.slavePath()});
        RetrieveTab *tab = window.retrieveTab();
        tab->setSessionPausesForTesting(false);
        window.pageControl()->setCurrentIndex(TFDLManager::tabUpload);
        window.show();
        tab->diveComputer()->setItemIndex(RetrieveTab::dcX1);
        MessageBox::setNextAnswer(QMessageBox::Ok);
        // The last box text is saved, so an unchanged text afterwards shows that no status box was
        // shown.
        const QString before = MessageBox::lastText();
        QSignalSpy finished(tab, &RetrieveTab::transferFinished);
        tab->ButtonBeginClick();
        QVERIFY(finished.wait(kTransferTimeoutMs));
        QCOMPARE(MessageBox::lastText(), before);
        // With no new dives the window stays on the upload tab.
        QCOMPARE(window.pageControl()->currentIndex(), int(TFDLManager::tabUpload));
        QVERIFY(window.configTab()->memo()->toPlainText().startsWith(QStringLiteral("X1 Settings:\n")));
        // The builder got no bookmark page, and no bookmarks file is created.
        QVERIFY(!QFileInfo::exists(m_home->storeFile(QStringLiteral("Bookmarks.dat"))));
    }

    void dr5TransferBringsTheVolumesDivesWithTheirBookmarks()
    {
        Dr5VolumeBuilder builder;
        // Device serial 654321, which shows up as DR5_sn and as the "00654321" prefix of the
        // stored names.
        builder.device(654321, "0107");
        for (int n = 1; n <= 2; ++n)
            builder.addDive(X1FlashImageBuilder::exampleLog(n, 40));
        builder.bookmarks(bookmarkPage({{2, 20, QStringLiteral("Octopus")}}));
        builder.configuration();
        QTemporaryDir volume;
        QString error;
        // The volume is written to a temporary folder with the default keys; the window finds it
        // through --volume.
        QVERIFY2(builder.build().write(volume.path(), Dr5KeySet::defaults(), &error), qPrintable(error));

        TFDLManager window({QStringLiteral("--volume=") + volume.path()});
        RetrieveTab *tab = window.retrieveTab();
        tab->setSessionPausesForTesting(false);
        window.pageControl()->setCurrentIndex(TFDLManager::tabUpload);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        clickRadio(tab->diveComputer(), RetrieveTab::dcDR5);
        // The drivers button stays hidden for the DR5/X.
        QVERIFY(!tab->driversButton()->isVisible());
        MessageBox::setNextAnswer(QMessageBox::Ok);
        QSignalSpy finished(tab, &RetrieveTab::transferFinished);
        QTest::mouseClick(tab->startButton(), Qt::LeftButton);
        QVERIFY(!window.pageControl()->changeAllowed()); // connected: the tabs stay
        QVERIFY(finished.wait(kTransferTimeoutMs));

        const QStringList lines = tab->memoLines();
        // The last four memo lines, in newest-first order, are the first messages of the session.
        QCOMPARE(lines.mid(lines.size() - 4), QStringList({QStringLiteral("Starting connection to DR5/X..."),
                                                           QStringLiteral("Log data files located."),
                                                           QStringLiteral("Checking for DR5/X file Volume"),
                                                           QStringLiteral("Starting Nereon data transfer")}));
        QCOMPARE(tab->DR5_sn, QStringLiteral("654321"));
        QCOMPARE(MessageBox::lastText(),
                 QStringLiteral("Dive data transfer status|The following dive numbers were copied from the "
                                "DR5/X and Nereon:\r\n\r\n1, 2, "));
        QVERIFY(window.pageControl()->changeAllowed());
        QCOMPARE(window.diveLogs()->masterFileList().size(), 2);
        const QList<TBookMark> marks =
            marksOf(QStringLiteral("00654321_002_") + window.diveLogs()->masterFileList().last().mid(13));
        QCOMPARE(marks.size(), 1);
        QCOMPARE(marks.first().Comment, QStringLiteral("Octopus"));
        QVERIFY(QFileInfo::exists(m_home->storeFile(QStringLiteral("LastConfig.dr5"))));
        // After a successful read, the config memo no longer contains the text with "Perform a
        // dive log".
        QVERIFY(!window.configTab()->memo()->toPlainText().contains(QStringLiteral("Perform a dive log")));
    }

    void aTransferWhileAnotherRunsIntoTheStoreIsRefused()
    {
        Dr5VolumeBuilder builder;
        builder.device(654321, "0107");
        builder.addDive(X1FlashImageBuilder::exampleLog(1, 40));
        builder.configuration();
        QTemporaryDir volume;
        QString error;
        QVERIFY2(builder.build().write(volume.path(), Dr5KeySet::defaults(), &error), qPrintable(error));
        // The command-line tool is transferring into the same store.
        const SessionLock other = SessionLock::transfer(Folders::current().storeFolder);
        QVERIFY(other.locked());

        TFDLManager window({QStringLiteral("--volume=") + volume.path()});
        RetrieveTab *tab = window.retrieveTab();
        tab->diveComputer()->setItemIndex(RetrieveTab::dcDR5);
        MessageBox::setNextAnswer(QMessageBox::Ok);
        tab->ButtonBeginClick();
        QVERIFY2(MessageBox::lastText().startsWith(QStringLiteral("Dive log transfer|Another transfer into")),
                 qPrintable(MessageBox::lastText()));
        // The refused start leaves Start enabled, the tabs free and no dives stored.
        QVERIFY(tab->startButton()->isEnabled());
        QVERIFY(window.pageControl()->changeAllowed());
        QVERIFY(window.diveLogs()->masterFileList().isEmpty());
    }

    void dr5WithoutVolumeSaysSoAndCanStartAgain()
    {
        // An empty folder has no volume files, so the DR5/X volume is reported as missing.
        QTemporaryDir empty;
        TFDLManager window({QStringLiteral("--volume=") + empty.path()});
        RetrieveTab *tab = window.retrieveTab();
        tab->diveComputer()->setItemIndex(RetrieveTab::dcDR5);
        MessageBox::setNextAnswer(QMessageBox::Ok);
        tab->ButtonBeginClick();
        // The newest memo line is "Cannot proceed.", and the reason comes just before it.
        QCOMPARE(tab->memoLines().first(), QStringLiteral("Cannot proceed."));
        QCOMPARE(tab->memoLines().at(1),
                 QStringLiteral("DR5/X Volume not found.... plug in USB cable, start now."));
        QCOMPARE(
            MessageBox::lastText(),
            QStringLiteral("DR5/X - USB device not found|The DR5/X file Volume was not found - plug in the "
                           "USB cable and start the file system."));
        QVERIFY(tab->startButton()->isEnabled());
        QVERIFY(window.pageControl()->changeAllowed());
    }

    void tdc3UnitAddedFromTheTabGetsItsDivesFromTheCloud()
    {
        TdcCloudServer cloud;
        // The cloud holds dive 1 for unit 1803-0022; the unit is added later through the dialog.
        cloud.addDive(QStringLiteral("1803-0022"), 1, TdcContainerBuilder::exampleDive(1));
        ServerSettings::setCaFileForThisRun(cloud.caFile());
        TDCServerAddress::setBase(cloud.baseUrl());

        TFDLManager window({});
        RetrieveTab *tab = window.retrieveTab();
        tab->setSessionPausesForTesting(false);
        window.pageControl()->setCurrentIndex(TFDLManager::tabUpload);
        window.show();
        clickRadio(tab->diveComputer(), RetrieveTab::dcTDC3);
        // Runs in the modal loop of the TFTDCLogs dialog opened by Start: it queues the unit
        // number and a name for the two input boxes that Add asks, then presses Add and OK; a
        // failed QVERIFY here only leaves the lambda.
        QTimer::singleShot(0, [] {
            auto *dialog = qobject_cast<TFTDCLogs *>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            InputBox::setNextAnswers({QStringLiteral("18030022"), QStringLiteral("Ann Lee")});
            dialog->ButtonAdd->click();
            dialog->ButtonOK->click();
        });
        QSignalSpy finished(tab, &RetrieveTab::transferFinished);
        QTest::mouseClick(tab->startButton(), Qt::LeftButton);
        // A second start would be refused while the session runs: the button shows it.
        QVERIFY(!tab->startButton()->isEnabled());
        // Changing the radio choice during the session does not enable Start again.
        clickRadio(tab->diveComputer(), RetrieveTab::dcDR5);
        QVERIFY(!tab->startButton()->isEnabled());
        clickRadio(tab->diveComputer(), RetrieveTab::dcTDC3);
        QVERIFY(finished.wait(kTransferTimeoutMs));
        // The CA file is cleared by hand here, since this test uses no Tdc3Cloud to do it.
        ServerSettings::setCaFileForThisRun(QString());

        // The state label may change after transferFinished, so it is polled.
        QTRY_COMPARE(tab->stateLabel()->text(), QStringLiteral("Closed Connection"));
        QCOMPARE(tab->memoLines().first(), QStringLiteral("Finished import."));
        // The imported dive is named after the unit with its dash, plus the three-digit dive
        // number.
        QVERIFY(tab->memoLines().contains(QStringLiteral("Imported dive: 1803-0022_001")));
        QVERIFY(tab->startButton()->isEnabled());
        QCOMPARE(StoreFiles::diveNames(m_home->folders().storeFolder).size(), 1);
    }

    // A TDC-3 session writes into the store as the others do: refused while another transfer holds the
    // store, holding it itself from its start to its end.
    void tdc3SessionHoldsTheStoreForItsWholeRun()
    {
        Tdc3Cloud cloud;
        const QString store = Folders::current().storeFolder;
        // Written from the server's request callback and read here, hence atomic; it becomes true
        // when a fresh lock attempt fails during the request, meaning the session held the store.
        std::atomic<bool> heldDuringRequest = false;
        cloud.server.setOnRequest([&] { heldDuringRequest = !SessionLock::transfer(store).locked(); });
        TFDLManager window({});
        RetrieveTab *tab = window.retrieveTab();
        tab->setSessionPausesForTesting(false);
        window.show();
        tab->chooseDiveComputer(RetrieveTab::dcTDC3);
        {
            const SessionLock other = SessionLock::transfer(store);
            QVERIFY(other.locked());
            // Capture collects every box text while it exists; exactly one box is expected, the
            // refusal.
            MessageBox::Capture boxes;
            acceptTdcLogsWhenShown();
            tab->ButtonBeginClick();
            QCOMPARE(boxes.texts().size(), 1);
            QVERIFY2(
                boxes.texts().first().startsWith(QStringLiteral("Dive log transfer|Another transfer into")),
                qPrintable(boxes.texts().first()));
            // Leaving this block drops the other lock, so the next start can take the store.
            QVERIFY(tab->startButton()->isEnabled());
        }
        QSignalSpy finished(tab, &RetrieveTab::transferFinished);
        acceptTdcLogsWhenShown();
        tab->ButtonBeginClick();
        QVERIFY(finished.wait(kTransferTimeoutMs));
        // A single request shows that the refused attempt never reached the server.
        QCOMPARE(cloud.server.requests().size(), 1);
        QVERIFY(heldDuringRequest);
        // After the session a new lock can be taken, so the session has let go of the store.
        QVERIFY(SessionLock::transfer(store).locked());
    }

    void failedTdc3SessionSaysWhyAndFreesTheStore_data()
    {
        // Each row gives the server's answer, as an int of TdcCloudServer::Answer, and the line
        // expected in the memo and the state label.
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("line");
        QTest::newRow("refused logon") << int(TdcCloudServer::Answer::Unauthorized)
                                       << QStringLiteral("Error:  logon failed - try again.");
        QTest::newRow("server error") << int(TdcCloudServer::Answer::ServerError)
                                      << QStringLiteral("Error: HTTP/1.1 500 Internal Server Error");
    }

    // The failure shows where the state shows, as an X1 or DR5/VUR session's does.
    void failedTdc3SessionSaysWhyAndFreesTheStore()
    {
        QFETCH(int, answer);
        QFETCH(QString, line);
        Tdc3Cloud cloud;
        cloud.server.setAnswer(TdcCloudServer::Answer(answer));
        TFDLManager window({});
        RetrieveTab *tab = window.retrieveTab();
        tab->setSessionPausesForTesting(false);
        window.show();
        tab->chooseDiveComputer(RetrieveTab::dcTDC3);
        QSignalSpy finished(tab, &RetrieveTab::transferFinished);
        acceptTdcLogsWhenShown();
        tab->ButtonBeginClick();
        QVERIFY(finished.wait(kTransferTimeoutMs));
        QCOMPARE(tab->memoLines().first(), line);
        QCOMPARE(tab->stateLabel()->text(), line);
        QVERIFY(tab->startButton()->isEnabled());
        // A failed session also lets go of the store.
        QVERIFY(SessionLock::transfer(Folders::current().storeFolder).locked());
    }

    void tabsStayWhileConnected()
    {
        TFDLManager window({});
        window.show();
        window.pageControl()->setCurrentIndex(TFDLManager::tabUpload);
        // While a connection is set, tab changes are blocked, and clearing it allows them again.
        window.setConnection(true);
        QVERIFY(!window.pageControl()->changeAllowed());
        window.setConnection(false);
        QVERIFY(window.pageControl()->changeAllowed());
    }

    void checkListFromTheConfigTabGoesWithTheNextX1Transfer()
    {
        X1FlashImageBuilder builder;
        builder.addDive(X1FlashImageBuilder::exampleLog(1, 10));
        X1Simulator sim(builder.build());
        QVERIFY(sim.start());
        TFDLManager window({QStringLiteral("--port=") + sim.slavePath()});
        RetrieveTab *tab = window.retrieveTab();
        tab->setSessionPausesForTesting(false);
        window.pageControl()->setCurrentIndex(TFDLManager::tabCompConfig);
        window.show();

        // 25 narrow characters fit the width: the memo and the file keep them, the page takes 19.
        const QString narrow(25, u'i');
        // The test is only valid if the 25 narrow characters fit the width limit of 120.
        QVERIFY(CheckListWidth(narrow) <= 120);
        const QString text = QStringLiteral("Tank {valve}\n\n") + narrow;
        QString memoAfter;
        // The zero-delay timer, with this as context, runs inside the check list dialog's modal
        // loop: it fills the memo, presses Upload and reads the memo back.
        QTimer::singleShot(0, this, [&] {
            auto *dialog = qobject_cast<TFCheckList *>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            dialog->Memo->setPlainText(text);
            QTest::mouseClick(dialog->ButtonUpload, Qt::LeftButton);
            memoAfter = dialog->Memo->toPlainText();
        });
        QTest::mouseClick(window.configTab()->checkListButton(), Qt::LeftButton);
        // Braces are turned into spaces, as the changed memo text shows.
        QCOMPARE(memoAfter, QStringLiteral("Tank  valve \n\n") + narrow);
        // Uploading from the dialog moves to the upload tab and leaves a page ready for the next
        // transfer.
        QCOMPARE(window.pageControl()->currentIndex(), int(TFDLManager::tabUpload));
        QVERIFY(tab->uploadCheckList().has_value());
        const QByteArray page = *tab->uploadCheckList();
        QFile file(m_home->storeFile(QStringLiteral("CheckList.txt")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The file keeps the lines with CRLF endings in Latin-1, ending in a CRLF.
        QCOMPARE(file.readAll(),
                 (QStringLiteral("Tank  valve \r\n\r\n") + narrow + QStringLiteral("\r\n")).toLatin1());
        // Each page entry is 40 bytes: 19 UTF-16 characters and a 2-byte terminator, so the
        // 25-character line is cut to 19.
        QByteArray nineteen; // UTF-16 "i" 19 times and the terminator
        for (int c = 0; c < 19; ++c)
            nineteen.append("i\0", 2);
        nineteen.append(2, '\0');
        // The 40 bytes at offset 48 hold the narrow line.
        QCOMPARE(page.mid(8 + 40, 40), nineteen);

        tab->diveComputer()->setItemIndex(RetrieveTab::dcX1);
        QSignalSpy finished(tab, &RetrieveTab::transferFinished);
        tab->ButtonBeginClick();
        // Starting takes the pending page at once, so it cannot go with a second transfer.
        QVERIFY(!tab->uploadCheckList().has_value());
        QVERIFY(finished.wait(kTransferTimeoutMs));
        // The simulator files the page once its bytes are in, which may be after the session ended.
        QTRY_COMPARE(sim.writtenPages().size(), 1);
        QCOMPARE(sim.writtenPages().first(), page);
    }

    void pinBoxSetsTheSessionPin()
    {
        TFDLManager window({});
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        RetrieveTab *tab = window.retrieveTab();
        // Ctrl+Alt+P on the window asks for the PIN.
        const auto pressPin = [&] {
            QTest::keyClick(&window, Qt::Key_P, Qt::ControlModifier | Qt::AltModifier);
        };
        const struct
        {
            std::optional<QString> answer; // nothing: "Cancel"
            std::uint16_t pin;
        } cases[] = {{QStringLiteral(" 4321 "), 4321},
                     {std::nullopt, 4321},
                     {QStringLiteral("four"), 0},
                     {QStringLiteral("17"), 17}};
        for (const auto &c : cases) {
            InputBox::setNextAnswers({c.answer});
            pressPin();
            QCOMPARE(InputBox::prompts(), QStringList{QStringLiteral("Enter PIN number")});
            QCOMPARE(tab->PINNumber, c.pin);
        }
        // A device number other than the two attachments' installs nothing and leaves the state.
        const QString state = tab->stateLabel()->text();
        InputBox::setNextAnswers({QStringLiteral("60")});
        // Ctrl+Alt+D asks for a device ID; 60 is neither attachment's number, so the state label
        // stays as it was.
        QTest::keyClick(&window, Qt::Key_D, Qt::ControlModifier | Qt::AltModifier);
        QCOMPARE(InputBox::prompts(), QStringList{QStringLiteral("Enter the device ID number")});
        QCOMPARE(tab->stateLabel()->text(), state);
    }

    void emptyCheckListConfirmedErasesTheX1List()
    {
        TFDLManager window({});
        TFCheckList dialog(&window);
        dialog.FormShow();
        MessageBox::setNextAnswer(QMessageBox::Ok);
        // An empty memo asks before erasing; Ok accepts the dialog with a page of 528 bytes of
        // 0xFF.
        dialog.ButtonUploadClick();
        QCOMPARE(MessageBox::lastText(), QStringLiteral("Confirm|Erase existing check list?"));
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.FlashPageCheckList, QByteArray(528, char(0xFF)));

        TFCheckList cancelled(&window);
        cancelled.FormShow();
        MessageBox::setNextAnswer(QMessageBox::Cancel);
        cancelled.ButtonUploadClick();
        // Cancel rejects the dialog and leaves no page.
        QCOMPARE(cancelled.result(), int(QDialog::Rejected));
        QVERIFY(cancelled.FlashPageCheckList.isEmpty());
    }

    void fourteenItemsAreRefusedAndTheDialogStays()
    {
        TFDLManager window({});
        TFCheckList dialog(&window);
        dialog.FormShow();
        QStringList lines;
        for (int i = 1; i <= 14; ++i)
            lines << QStringLiteral("Item %1").arg(i);
        dialog.Memo->setPlainText(lines.join(u'\n'));
        MessageBox::setNextAnswer(QMessageBox::Ok);
        // Fourteen lines are one more than the 13 the box allows, so no page or file is made and
        // the dialog stays open.
        dialog.ButtonUploadClick();
        QVERIFY(MessageBox::lastText().startsWith(QStringLiteral("Check list|The X1 holds at most 13")));
        QVERIFY(dialog.FlashPageCheckList.isEmpty());
        QVERIFY(!QFileInfo::exists(m_home->storeFile(QStringLiteral("CheckList.txt"))));
    }

    void abortFreesTheSessionAndLaterMessagesOnlyResetTheControls()
    {
        X1SimConfig config;
        // With 400-sample dives, pacing makes the transfer slow enough to abort while it is
        // running.
        config.pace = true; // long enough to be aborted midway
        X1Window x1(400, config);
        QVERIFY(x1.started);
        RetrieveTab *tab = x1.tab;
        QSignalSpy finished(tab, &RetrieveTab::transferFinished);
        tab->ButtonBeginClick();
        // A non-empty bytes label shows that data is flowing before Abort is pressed.
        QTRY_VERIFY_WITH_TIMEOUT(!tab->bytesLabel()->text().isEmpty(), kTransferTimeoutMs);
        QTest::mouseClick(tab->abortButton(), Qt::LeftButton);
        QTRY_COMPARE(tab->stateLabel()->text(), QStringLiteral("Closed Connection"));
        // Abort resets the controls: Start enabled, Abort disabled.
        QVERIFY(tab->startButton()->isEnabled());
        QVERIFY(!tab->abortButton()->isEnabled());
        // The session's end posts its follow-up work; a marker posted now runs after all of it.
        bool drained = false;
        QMetaObject::invokeMethod(
            tab, [&drained] { drained = true; }, Qt::QueuedConnection);
        QTRY_VERIFY(drained);
        // Neither a finished signal nor a saved configuration comes from the freed session.
        QCOMPARE(finished.size(), 0); // no results from a freed session
        QVERIFY(!QFileInfo::exists(m_home->storeFile(QStringLiteral("LastConfig.x1"))));
    }

    // A session cut short says why, in the memo and where the state shows.
    void cutSessionShowsItsReason()
    {
        X1SimConfig config;
        // The simulator hangs up after 8 pages, which with 30-sample dives falls in the second
        // dive.
        config.faults.hangUpAfterPages = 8; // while the second dive comes in
        X1Window x1(30, config);
        QVERIFY(x1.started);
        RetrieveTab *tab = x1.tab;
        MessageBox::setNextAnswer(QMessageBox::Ok);
        QSignalSpy finished(tab, &RetrieveTab::transferFinished);
        tab->ButtonBeginClick();
        QVERIFY(finished.wait(kTransferTimeoutMs));
        const QString reason = QStringLiteral("X1 attachment disconnected.");
        // The same reason is shown in the state label and in the memo.
        QCOMPARE(tab->stateLabel()->text(), reason);
        QVERIFY(tab->memoLines().contains(reason));
        QVERIFY(tab->startButton()->isEnabled());
    }

    // Dives saved before Abort are reported, named and registered as at a normal end.
    void abortReportsTheDivesSavedBeforeIt()
    {
        X1SimConfig config;
        config.pace = true; // long enough to be aborted after the first dive
        X1Window x1(400, config);
        QVERIFY(x1.started);
        RetrieveTab *tab = x1.tab;
        // The upload request shows that the dives saved before Abort are handed on as at a normal
        // end.
        QSignalSpy uploads(&x1.window, &TFDLManager::databaseUploadRequested);
        MessageBox::setNextAnswer(QMessageBox::Ok);
        tab->ButtonBeginClick();
        // Waiting for the save line of dive 1 means Abort comes after the first dive is stored.
        QTRY_VERIFY_WITH_TIMEOUT(
            !tab->memoLines().filter(QStringLiteral("Saving data for dive number 1 as ")).isEmpty(),
            kTransferTimeoutMs);
        QTest::mouseClick(tab->abortButton(), Qt::LeftButton);
        // The report switches to "Dive logs" right after its box.
        QTRY_COMPARE(x1.window.pageControl()->currentIndex(), int(TFDLManager::tabView));
        QCOMPARE(
            MessageBox::lastText(),
            QStringLiteral("Dive data transfer status|The following dive numbers were copied from the X1 "
                           "and Nereon:\r\n\r\n1, "));
        QCOMPARE(uploads.size(), 1);
        const PdeData::DiveStates states = PdeData::ReadAllStates();
        const qsizetype at = states.keys.indexOf(QLatin1String("00123456_001"));
        QVERIFY(at >= 0);
        QCOMPARE(states.states.at(at), int(ssSurveyStart));
        QTRY_COMPARE(tab->stateLabel()->text(), QStringLiteral("Closed Connection"));
        // The memo records the abort, and the state label returns to "Closed Connection".
        QVERIFY(tab->memoLines().contains(QStringLiteral("Transfer aborted.")));
    }

private:
    // The per-test home set up in init and removed in cleanup.
    std::unique_ptr<TestHome> m_home;
};

QTEST_MAIN(RetrieveTabTest)
#include "RetrieveTabTest.moc"
