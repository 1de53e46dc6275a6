/*
 * Checks the main window from start to close: its fixed tab layout, the settings it reads at start
 * and writes when closed, how command-line arguments pick a dive and a port, and what help and
 * link clicks open. Every test runs in a fresh TestHome. init replaces the UrlOpener handler so
 * urls are recorded in m_opened instead of opened, and cleanup clears it again. When a test needs
 * stored values, it writes the settings before building the window. Values written on close are
 * read back through Settings::openForReading after the window has gone. Message boxes are answered
 * from queued MessageBox answers.
 */
#include "TFDLManager.h"
#include "DayNumber.h"
#include "DiveSmryThread.h"
#include "LinkLabel.h"
#include "MessageBox.h"
#include "PageControl.h"
#include "RadioGroup.h"
#include "Settings.h"
#include "TFDetails.h"
#include "TFDive.h"
#include "TestFiles.h"
#include "TestHome.h"
#include "UrlOpener.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

// Converts a list of UTF-8 literals into a QStringList for comparisons.
QStringList strings(std::initializer_list<const char *> texts)
{
    QStringList list;
    for (const char *text : texts)
        list.append(QString::fromUtf8(text));
    return list;
}

// Clicks the middle of the tab's rectangle on the tab bar, so the switch goes through the same
// path as a user's click, refusals included.
void clickTab(TFDLManager &window, int index)
{
    QTabBar *bar = window.pageControl()->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
}

void clickRadio(RadioGroup *group, int index)
{
    // The test relies on findChildren returning the buttons in item order, as the caption check in
    // tabsInOrderWithTheirCaptions also does.
    QRadioButton *button = group->findChildren<QRadioButton *>().at(index);
    // Clicks 6 pixels from the left edge at half height, where the radio indicator sits.
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
}

int storedInteger(const char *name)
{
    const auto settings = Settings::openForReading();
    // Returns -1 both when no settings can be opened and when the name is not stored.
    return settings ? settings->readInteger(QString::fromLatin1(name), -1) : -1;
}

LinkLabel *linkWithText(const QWidget &window, const QString &text)
{
    // Returns the first LinkLabel whose text matches exactly, or null when none does.
    for (LinkLabel *label : window.findChildren<LinkLabel *>()) {
        if (label->text() == text)
            return label;
    }
    return nullptr;
}

} // namespace

class TFDLManagerTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_home = std::make_unique<TestHome>();
        m_opened.clear();
        // Returning true reports the url as opened.
        UrlOpener::setHandler([this](const QUrl &url) {
            m_opened.append(url);
            return true;
        });
    }
    void cleanup()
    {
        // An empty handler drops the recording lambda, which captures this test object.
        UrlOpener::setHandler({});
        m_home.reset();
    }

    void tabsInOrderWithTheirCaptions()
    {
        TFDLManager window({});
        QCOMPARE(window.windowTitle(), QStringLiteral("Nereon divelog manager"));
        QCOMPARE(window.size(), QSize(519, 446));
        // Equal minimum and maximum sizes fix the window at 519 by 446, and it has neither
        // maximize nor minimize button.
        QCOMPARE(window.minimumSize(), window.maximumSize());
        QVERIFY(!(window.windowFlags() & Qt::WindowMaximizeButtonHint));
        QVERIFY(!(window.windowFlags() & Qt::WindowMinimizeButtonHint));

        // Names and captions pair up by index with the pages, in this order.
        const QStringList names =
            strings({"TabSheetAbout", "TabSheetUpload", "TabSheetView", "TabSheetDataBase", "TabSheetDAN",
                     "TabSheetUtils", "TabSheetCompConfig"});
        const QStringList captions = strings(
            {"About", "Retrieve dives", "Dive logs", "Dive database", "DAN upload", "Settings", "Config"});
        PageControl *pages = window.pageControl();
        QCOMPARE(pages->count(), 7);
        for (int i = 0; i < 7; ++i) {
            QCOMPARE(pages->widget(i)->objectName(), names.at(i));
            QCOMPARE(pages->tabText(i), captions.at(i));
        }
        // Without PDE data the DAN tab is hidden, and the window starts on index 0.
        QVERIFY(!pages->isTabVisible(TFDLManager::tabDAN));
        QCOMPARE(pages->currentIndex(), 0);

        const auto *title = window.findChild<QLabel *>(QStringLiteral("LabelTitle"));
        QVERIFY(title);
        // The title must end in a version such as v3.05 or v3,05: one or more digits, a dot or
        // comma, then exactly two digits.
        QVERIFY(QRegularExpression(QStringLiteral("^Nereon divelog manager v\\d+[.,]\\d\\d$"))
                    .match(title->text())
                    .hasMatch());
        QVERIFY(!window.findChild<QLabel *>(QStringLiteral("ImageLogo"))->pixmap().isNull());
        QCOMPARE(window.findChild<QPushButton *>(QStringLiteral("ButtonHelp"))->text(),
                 QStringLiteral("Help"));
        QCOMPARE(window.findChild<QPushButton *>(QStringLiteral("ButtonClose"))->text(),
                 QStringLiteral("Close"));

        auto *diveComp = window.findChild<RadioGroup *>(QStringLiteral("RadioGroupDiveComp"));
        // With no stored choice, the third item, index 2, is selected.
        QCOMPARE(diveComp->itemIndex(), 2);
        QStringList items;
        for (const QRadioButton *b : diveComp->findChildren<QRadioButton *>())
            items.append(b->text());
        QCOMPARE(items, strings({"Nereon-X1", "DR5/VUR", "TDC-3"}));
        QCOMPARE(window.comPort(), QStringLiteral("USB"));
        QVERIFY(window.is64bit());
        QVERIFY(!window.skipDriverChecks());
        // The drivers folder is the download folder plus X1_USB_Driver/.
        QCOMPARE(window.driversFolder(), m_home->folders().downloadFolder + QStringLiteral("X1_USB_Driver/"));
    }

    void danTabShownOnlyWithPdeData()
    {
        // Only the presence of these two files matters to the checks; their content is a
        // placeholder byte.
        QVERIFY(TestFiles::write(m_home->storeFile(QStringLiteral("PDE_data.ini")), "x"));
        QVERIFY(TestFiles::write(m_home->storeFile(QStringLiteral("44275327.key")), "x"));
        TFDLManager window({});
        QVERIFY(window.pageControl()->isTabVisible(TFDLManager::tabDAN));
        QVERIFY(window.skipDriverChecks());
    }

    void tabChangeRefusedWhileConnected()
    {
        TFDLManager window({});
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // While connected, tab clicks, arrow keys and Ctrl+Tab all leave the About tab current.
        window.setConnection(true);
        clickTab(window, TFDLManager::tabView);
        QCOMPARE(window.pageControl()->currentIndex(), 0);
        QTest::keyClick(window.pageControl()->tabBar(), Qt::Key_Right);
        QCOMPARE(window.pageControl()->currentIndex(), 0);
        QTest::keyClick(window.pageControl(), Qt::Key_Tab, Qt::ControlModifier);
        QCOMPARE(window.pageControl()->currentIndex(), 0);

        window.setConnection(false);
        clickTab(window, TFDLManager::tabView);
        QCOMPARE(window.pageControl()->currentIndex(), int(TFDLManager::tabView));
        // Once disconnected, Ctrl+Tab moves one tab on, from tabView to tabDataBase.
        QTest::keyClick(window.pageControl(), Qt::Key_Tab, Qt::ControlModifier);
        QCOMPARE(window.pageControl()->currentIndex(), int(TFDLManager::tabDataBase));
    }

    void closingWritesTheSettings()
    {
        {
            TFDLManager window({});
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            // Moves the window to 120,130; these values come back as the second and third FormPos
            // fields.
            window.move(120, 130);
            clickTab(window, TFDLManager::tabUpload);
            clickRadio(window.findChild<RadioGroup *>(QStringLiteral("RadioGroupDiveComp")), 1);
            QTest::mouseClick(window.findChild<QPushButton *>(QStringLiteral("ButtonClose")), Qt::LeftButton);
            QVERIFY(!window.isVisible());
        }
        const auto settings = Settings::openForReading();
        QVERIFY(settings);
        const QStringList pos = settings->readString(QStringLiteral("FormPos")).split(u',');
        // FormPos has five comma-separated fields. The first is 0 for this unmaximized window,
        // then x, y, width and height.
        QCOMPARE(pos.size(), 5);
        QCOMPARE(pos.at(0), QStringLiteral("0"));
        QCOMPARE(pos.at(1), QStringLiteral("120"));
        QCOMPARE(pos.at(2), QStringLiteral("130"));
        // Width and height are compared as lower bounds because the stored size may be larger than
        // the fixed client size.
        QVERIFY(pos.at(3).toInt() >= 519);
        QVERIFY(pos.at(4).toInt() >= 446);
        // With no colour customised, all sixteen entries, A to P, are stored as FFFFFF.
        QCOMPARE(settings->readString(QStringLiteral("CustomColor")),
                 QStringLiteral("ColorA=FFFFFF,ColorB=FFFFFF,ColorC=FFFFFF,ColorD=FFFFFF,ColorE=FFFFFF,"
                                "ColorF=FFFFFF,ColorG=FFFFFF,ColorH=FFFFFF,ColorI=FFFFFF,ColorJ=FFFFFF,"
                                "ColorK=FFFFFF,ColorL=FFFFFF,ColorM=FFFFFF,ColorN=FFFFFF,ColorO=FFFFFF,"
                                "ColorP=FFFFFF"));
        QCOMPARE(settings->readInteger(QStringLiteral("DiveCompSelect")), 1);
        // No rebuild was requested, so the key is not written at all.
        QVERIFY(!settings->valueExists(QStringLiteral("RebuildDetailsReqd")));
    }

    // Once the settings hold where the window was and when to look for a new version (the second
    // start plans that), opening and closing the window again changes no file.
    void openedAndClosedUntouchedChangesNothing()
    {
        const auto openAndClose = [] {
            TFDLManager window({});
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            QTest::mouseClick(window.findChild<QPushButton *>(QStringLiteral("ButtonClose")), Qt::LeftButton);
        };
        const auto snapshot = [this] {
            QMap<QString, QPair<QByteArray, TestFiles::Stamp>> files;
            // Records every file, hidden ones and those in subfolders included, with its bytes and
            // its stamp.
            QDirIterator it(m_home->path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString path = it.next();
                files.insert(path, {TestFiles::read(path), TestFiles::stamp(path)});
            }
            return files;
        };
        openAndClose();
        // Two rounds run before the snapshot because the second start is the one that plans the
        // version check.
        openAndClose();
        const auto before = snapshot();
        QVERIFY(before.contains(Settings::filePath()));
        openAndClose();
        const auto after = snapshot();
        QCOMPARE(after.keys(), before.keys());
        // Both bytes and stamp must match, so rewriting a file with the same content fails too.
        for (const QString &path : before.keys())
            QVERIFY2(after[path] == before[path], qPrintable(path));
    }

    void closeEndsTheProgramWithTheDetailsWindowOpen()
    {
        bool ended = false;
        {
            TFDLManager window({});
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            window.detailsWindow()->showDetails();
            QVERIFY(QTest::qWaitForWindowExposed(window.detailsWindow()));
            // The zero-delay timer posts the Close click, so it runs only once exec below has
            // started the loop.
            QTimer::singleShot(0, &window, [&window] {
                QTest::mouseClick(window.findChild<QPushButton *>(QStringLiteral("ButtonClose")),
                                  Qt::LeftButton);
            });
            // The guard quits the loop after 5 seconds if closing the windows never ends the
            // program.
            QTimer guard;
            guard.setSingleShot(true);
            connect(&guard, &QTimer::timeout, qApp, &QCoreApplication::quit);
            guard.start(5000);
            QApplication::exec(); // the program's own loop: it ends when its windows are closed
            // If the guard fired, it is no longer active, so ended is true only when closing ended
            // the loop first.
            ended = guard.isActive();
            // Every top-level window, the details window included, must be hidden.
            for (const QWidget *w : QApplication::topLevelWidgets())
                QVERIFY2(!w->isVisible(), qPrintable(w->objectName()));
        }
        QVERIFY(ended);
        // The settings were written on the way out.
        QVERIFY(Settings::openForReading()->valueExists(QStringLiteral("FormPos")));
    }

    void startAppliesTheStoredSettings()
    {
        const int today = DayNumber::today();
        {
            Settings s = Settings::openForWriting();
            s.writeString(QStringLiteral("FormPos"), QStringLiteral("0,100,90,800,600"));
            s.writeString(QStringLiteral("CustomColor"), QStringLiteral("ColorA=123456,ColorB=FFFFFF"));
            // Storing today as the check day makes the update reminder due at this start.
            s.writeInteger(QStringLiteral("NewVersionCheck"), today);
            s.writeBool(QStringLiteral("OldDivesSearched"), true);
            s.writeInteger(QStringLiteral("VDBOnlineSubmit"), 1);
            s.writeBool(QStringLiteral("RebuildDetailsReqd"), true);
            s.writeBool(QStringLiteral("NewDivesFirst"), true);
            s.writeBool(QStringLiteral("SortByDate"), false);
            s.writeInteger(QStringLiteral("DiveCompSelect"), 0);
        }
        {
            MessageBox::setNextAnswer(QMessageBox::No); // the update reminder is due
            TFDLManager window({});
            // The window is placed from the second and third FormPos fields.
            QCOMPARE(window.pos(), QPoint(100, 90));
            // CustomColor is split on commas into one string per colour.
            QCOMPARE(window.customColors(), strings({"ColorA=123456", "ColorB=FFFFFF"}));
            QVERIFY(window.updateCheckDue());
            QVERIFY(window.oldDivesRegistered());
            QVERIFY(window.listOrder().newDivesFirst);
            QVERIFY(!window.listOrder().sortByDate);
            QCOMPARE(window.findChild<RadioGroup *>(QStringLiteral("RadioGroupVDB"))->itemIndex(), 1);
            QCOMPARE(window.findChild<RadioGroup *>(QStringLiteral("RadioGroupDiveComp"))->itemIndex(), 0);
            // The rebuild request is follow-up work: it arrives once the event loop runs.
            QVERIFY(!window.summaryCache()->stale());
            QTRY_VERIFY(window.summaryCache()->stale());
            // Once the due reminder has been handled, the next check is scheduled 60 days on.
            QCOMPARE(storedInteger("NewVersionCheck"), today + 60);
            QTRY_COMPARE(MessageBox::lastText(),
                         QStringLiteral("Monthly program checks.|Check now for updated program version?"));
        }
        const auto settings = Settings::openForReading();
        // Closing leaves the rebuild flag, the colours and the dive computer choice as stored.
        QVERIFY(settings->readBool(QStringLiteral("RebuildDetailsReqd")));
        QCOMPARE(settings->readString(QStringLiteral("CustomColor")),
                 QStringLiteral("ColorA=123456,ColorB=FFFFFF"));
        QCOMPARE(settings->readInteger(QStringLiteral("DiveCompSelect")), 0);
    }

    void positionsOffTheScreenAreIgnored()
    {
        // The first field 2 gives a maximized window; x -5 and y 3000 are refused as off the
        // screen.
        Settings::openForWriting().writeString(QStringLiteral("FormPos"),
                                               QStringLiteral("2,-5,3000,800,600"));
        TFDLManager window({});
        QVERIFY(window.windowState() & Qt::WindowMaximized);
        QVERIFY(window.pos().x() != -5);
        QVERIFY(window.pos().y() != 3000);
        // A rejected position leaves the placement to the window system, not at 0 on that axis.
        QVERIFY(!window.testAttribute(Qt::WA_Moved));
        // A settings key without NewVersionCheck is a first start of the reminder: scheduled, not due.
        QVERIFY(!window.updateCheckDue());
        // A first start schedules the check 61 days on.
        QCOMPARE(storedInteger("NewVersionCheck"), DayNumber::today() + 61);
    }

    void oneRejectedAxisLeavesThePlacementToTheWindowSystem()
    {
        // Each entry has one refused axis: y 3000, x -5, or a y of 0, which is refused just like
        // the off-screen values.
        for (const char *pos : {"0,100,3000,800,600", "0,-5,90,800,600", "0,100,0,800,600"}) {
            Settings::openForWriting().writeString(QStringLiteral("FormPos"), QString::fromLatin1(pos));
            TFDLManager window({});
            QVERIFY2(!window.testAttribute(Qt::WA_Moved), pos);
        }
    }

    void invalidDiveComputerSelectionKeepsTheDefault()
    {
        // Only indexes 0 to 2 exist, so the stored 3 is ignored and index 2 stays.
        Settings::openForWriting().writeInteger(QStringLiteral("DiveCompSelect"), 3);
        TFDLManager window({});
        QCOMPARE(window.findChild<RadioGroup *>(QStringLiteral("RadioGroupDiveComp"))->itemIndex(), 2);
    }

    void databaseChoiceIsStoredAndReadBackOnTheTab()
    {
        TFDLManager window({});
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto *vdb = window.findChild<RadioGroup *>(QStringLiteral("RadioGroupVDB"));
        clickTab(window, TFDLManager::tabDataBase);
        clickRadio(vdb, 1);
        // Clicking a radio button stores the choice at once.
        QCOMPARE(storedInteger("VDBOnlineSubmit"), 1);

        clickTab(window, TFDLManager::tabAbout);
        Settings::openForWriting().writeInteger(QStringLiteral("VDBOnlineSubmit"), 0);
        // Showing the tab reads the stored value again, so it overrides this index set while the
        // tab was away.
        vdb->setItemIndex(1);
        clickTab(window, TFDLManager::tabDataBase);
        QCOMPARE(vdb->itemIndex(), 0);
    }

    void commandLineDiveOpensTheDiveLogs()
    {
        const QString dive = m_home->storeFile(QStringLiteral("00012345_001_05-Jan-2015.nrdive"));
        QVERIFY(TestFiles::write(dive, "x"));
        // When several -COM arguments are given, the last one wins, so the port is COM3. The dive
        // path makes the window open the dive logs tab.
        TFDLManager window({dive, QStringLiteral("-COM7"), QStringLiteral("-COM3")});
        QCOMPARE(window.comPort(), QStringLiteral("COM3"));
        // The empty file is refused by the dive window it opens.
        MessageBox::Capture boxes;
        window.show();
        QTRY_COMPARE(window.pageControl()->currentIndex(), int(TFDLManager::tabView));
        // commandLineDive holds the file's base name, without folder or extension.
        QCOMPARE(window.commandLineDive(), QStringLiteral("00012345_001_05-Jan-2015"));
        QTRY_VERIFY(!boxes.texts().isEmpty());
        QVERIFY(boxes.texts().last().startsWith(
            QStringLiteral("Cannot access a dive data file from the drive.|")));
    }

    void startUpSealsOldPlainDiveFiles()
    {
        const QString dive = m_home->storeFile(QStringLiteral("00012345_003_05-Jan-2015.nrdive"));
        // The dive is written with fixed bytes the test does not otherwise check.
        const QByteArray plain =
            QByteArray(256, '\0') + QByteArray("\x00\x03\xF5\x03 an old uncompressed log", 27);
        QFile file(dive);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(plain);
        file.close();
        {
            TFDLManager window({});
            window.show();
            // The first half of the condition covers the time before the conversion object exists.
            QTRY_VERIFY(window.backgroundConversion() && window.backgroundConversion()->isFinished());
        }
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The window is destroyed before this read, and the sealed file must end with this fixed
        // four-byte trailer.
        QVERIFY(file.readAll().endsWith("\xB5\xAE\xE7\x61"));
    }

    void missingDiveFileLeavesTheAboutTab()
    {
        TFDLManager window({m_home->storeFile(QStringLiteral("00012345_002_05-Jan-2015.nrdive"))});
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Lets queued start-up work run, so a tab switch would already have happened.
        QCoreApplication::processEvents();
        QCOMPARE(window.pageControl()->currentIndex(), 0);
        QVERIFY(window.commandLineDive().isEmpty());
    }

    void aboutLinksOpenTheirAddresses()
    {
        // The web link's text comes from the Links/TDCWeb setting.
        Settings::openForWriting().writeString(QStringLiteral("Links/TDCWeb"),
                                               QStringLiteral("www.tdc.example.org"));
        TFDLManager window({});
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        LinkLabel *web = linkWithText(window, QStringLiteral("www.tdc.example.org"));
        LinkLabel *hollerbeckMail = linkWithText(window, QStringLiteral("info@hollerbeck.example.com"));
        LinkLabel *makerMail = linkWithText(window, QStringLiteral("support@tidewell.example.com"));
        QVERIFY(web && hollerbeckMail && makerMail);
        // Links start blue and underlined, with a pointing-hand cursor.
        QCOMPARE(web->palette().color(QPalette::WindowText), QColor(Qt::blue));
        QVERIFY(web->font().underline());
        QCOMPARE(web->cursor().shape(), Qt::PointingHandCursor);

        QTest::mouseClick(web, Qt::LeftButton);
        QTest::mouseClick(hollerbeckMail, Qt::LeftButton);
        QTest::mouseClick(makerMail, Qt::LeftButton);
        QCOMPARE(m_opened.size(), 3);
        QCOMPARE(m_opened.at(0).toString(), QStringLiteral("https://www.tdc.example.org"));
        // Mail links carry a subject query; in the fully encoded form, its spaces show as %20.
        QCOMPARE(m_opened.at(1).toString(QUrl::FullyEncoded),
                 QStringLiteral("mailto:info@hollerbeck.example.com?subject=Dive%20computer%20question"));
        QCOMPARE(m_opened.at(2).toString(QUrl::FullyEncoded),
                 QStringLiteral("mailto:support@tidewell.example.com?subject=Divelog%20program%20question"));
        QVERIFY(web->visited());
        // Once visited, the link turns purple, 0x800080.
        QCOMPARE(web->palette().color(QPalette::WindowText), QColor(0x80, 0x00, 0x80));
    }

    void helpOpensTheHelpFileBesideTheProgram()
    {
        const QString help = m_home->folders().programFolder + QStringLiteral("NereonDivelog.html");
        QVERIFY(TestFiles::write(help, "x"));
        TFDLManager window({});
        QTest::mouseClick(window.findChild<QPushButton *>(QStringLiteral("ButtonHelp")), Qt::LeftButton);
        QCOMPARE(m_opened.size(), 1);
        // Compared as a canonical path, so links in the home folder's path do not affect the
        // check.
        QCOMPARE(m_opened.first(), QUrl::fromLocalFile(QFileInfo(help).canonicalFilePath()));
    }

    void helpWithoutABrowserNamesTheFile()
    {
        const QString help = m_home->folders().programFolder + QStringLiteral("NereonDivelog.html");
        QVERIFY(TestFiles::write(help, "x"));
        // A handler returning false stands for having no browser, so the window names the file in
        // a Help box instead.
        UrlOpener::setHandler([](const QUrl &) { return false; });
        MessageBox::setNextAnswer(QMessageBox::Ok);
        TFDLManager window({});
        QTest::mouseClick(window.findChild<QPushButton *>(QStringLiteral("ButtonHelp")), Qt::LeftButton);
        QVERIFY(MessageBox::lastText().startsWith(QStringLiteral("Help|")));
        QVERIFY2(MessageBox::lastText().contains(QDir::cleanPath(help)), qPrintable(MessageBox::lastText()));
    }

    void helpOpensTheInstalledHelpFile()
    {
        // Installed, the program lies in bin/ and its help in share/doc/nrdlm/ beside it.
        const QString help = m_home->path() + QStringLiteral("/share/doc/nrdlm/NereonDivelog.html");
        QVERIFY(TestFiles::write(help, "x"));
        TFDLManager window({});
        QTest::mouseClick(window.findChild<QPushButton *>(QStringLiteral("ButtonHelp")), Qt::LeftButton);
        QCOMPARE(m_opened.size(), 1);
        QCOMPARE(m_opened.first(), QUrl::fromLocalFile(QFileInfo(help).canonicalFilePath()));
    }

    void noDownloadFolderShowsTheFileError()
    {
        Folders folders = Folders::current();
        // An empty download folder makes the window report a file error while it is being built,
        // and it then has no drivers folder.
        folders.downloadFolder.clear();
        Folders::initialise(folders);
        MessageBox::setNextAnswer(QMessageBox::Ok);
        TFDLManager window({});
        QCOMPARE(MessageBox::lastText(), QStringLiteral("File error|Cannot get a temp file"));
        QVERIFY(window.driversFolder().isEmpty());
    }

    void closingDeletesOlderInstallers()
    {
        const QString current = QDir::currentPath();
        const QString work = m_home->path() + QStringLiteral("/work");
        QDir().mkpath(work);
        // The current directory is one of the places searched, so it is pointed into the home and
        // restored afterwards.
        QVERIFY(QDir::setCurrent(work));
        const Folders &folders = m_home->folders();
        // Cuts dataRoot at the last occurrence of that folder name, leaving its parent with a
        // trailing slash.
        const QString dataParent =
            folders.dataRoot.left(folders.dataRoot.lastIndexOf(QStringLiteral("Nereon/")));
        const QStringList places{work + u'/', dataParent, folders.downloadFolder};

        QString ownNumber;
        {
            TFDLManager window({});
            // Removing the second character turns a version such as 3.05 into 305, the number in
            // the installer file name.
            ownNumber = window.version().remove(1, 1);
            for (const QString &place : places) {
                for (const QString &n : {QStringLiteral("219"), QStringLiteral("220"), ownNumber})
                    QVERIFY(TestFiles::write(place + QStringLiteral("nrdlm%1.exe").arg(n), "x"));
                QVERIFY(TestFiles::write(place + QStringLiteral("nrdlm220.txt"), "x"));
            }
        }
        QDir::setCurrent(current);
        for (const QString &place : places) {
            // In each place only nrdlm220.exe is gone; 219, the program's own number and the .txt
            // file are kept.
            QVERIFY2(!QFile::exists(place + QStringLiteral("nrdlm220.exe")), qPrintable(place));
            QVERIFY(QFile::exists(place + QStringLiteral("nrdlm219.exe")));
            QVERIFY(QFile::exists(place + QStringLiteral("nrdlm%1.exe").arg(ownNumber)));
            QVERIFY(QFile::exists(place + QStringLiteral("nrdlm220.txt")));
        }
    }

private:
    // Owns the per-test home folder; init creates it and cleanup resets it.
    std::unique_ptr<TestHome> m_home;
    // Urls handed to the UrlOpener handler, in click order; init clears it.
    QList<QUrl> m_opened;
};

QTEST_MAIN(TFDLManagerTest)
#include "TFDLManagerTest.moc"
