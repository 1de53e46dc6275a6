/*
 * Drives the dive list tab through a real main window and, in one case, through a small host
 * object that implements DiveLogsHost directly. Each test fills the fresh store with dive files,
 * shows the list and checks its lines, its buttons and the requests recorded by the fixture's
 * opener. It also checks what reaches the store: deleted files, PDE states, settings, and files
 * that must stay untouched after a failed read. The order settings travel from the popup actions
 * through the host's setListOrder, and reloadList rebuilds masterFileList from them.
 */
#include "DiveLogsFixture.h"
#include "DiveLogsHost.h"

namespace {

// The tab on its own: all it asks of the main window.
class FakeDiveLogsHost : public DiveLogsHost
{
public:
    QWidget *hostWindow() override { return &window; }
    DiveList::Options listOrder() const override { return order; }
    void setListOrder(const DiveList::Options &o) override { order = o; }
    bool oldDivesRegistered() const override { return registered; }
    void setOldDivesRegistered() override { registered = true; }
    // Records each call's argument, so the delete test can check that the host was told exactly
    // once, with false.
    void markDetailsTable(bool current) override { marked << current; }
    SummaryCache *summaryCache() const override { return &cache; }
    TFRename *renameDialog() const override { return nullptr; }
    TFDetails *detailsWindow() const override { return nullptr; }
    TFPO2CalView *po2CalView() const override { return nullptr; }

    QWidget window;
    DiveList::Options order;
    bool registered = false;
    QList<bool> marked;
    // This is mutable because summaryCache is const yet hands out a non-const pointer.
    mutable SummaryCache cache{Folders::current().storeFolder};
};

} // namespace

class DiveLogsTabTest : public QObject, public DiveLogsFixture
{
    Q_OBJECT

private Q_SLOTS:
    void init() { setUpHome(); }
    void cleanup() { tearDownHome(); }

    void listsOneDeviceAndButtonStates()
    {
        // With dives from a single serial, the lines drop the serial and the demo dive is not
        // listed beside the real ones. The default order puts the oldest first.
        dives({"00012345_002_06-Jan-2015", "00012345_001_05-Jan-2015", "DemoDive_001"});
        TFDLManager window({});
        openDiveLogs(window);
        QListWidget *list = window.diveLogs()->listBox();
        QCOMPARE(lines(list),
                 QStringList({QStringLiteral("001_05-Jan-2015"), QStringLiteral("002_06-Jan-2015")}));
        QVERIFY(!button(window, "ButtonView")->isEnabled());
        QVERIFY(!button(window, "ButtonRename")->isEnabled());
        QVERIFY(button(window, "ButtonPO2")->isHidden());
        // A click on a line enables the buttons that act on a selection.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1)).center());
        QVERIFY(button(window, "ButtonView")->isEnabled());
        QVERIFY(button(window, "ButtonPrint")->isEnabled());
        QVERIFY(button(window, "ButtonExport")->isEnabled());
        QVERIFY(button(window, "ButtonRename")->isEnabled());
    }

    void severalDevicesAndAliases()
    {
        dives({"00012345_001_05-Jan-2015", "18030022_017_12-Mar-2019"});
        IniFile(store("sn_map.ini"))
            .writeString(kAliases, QStringLiteral("18030022_017_12-Mar-2019"), QStringLiteral("Blue hole"));
        TFDLManager window({});
        installOpener(window);
        openDiveLogs(window);
        QListWidget *list = window.diveLogs()->listBox();
        // With two serials, the lines keep the serial without its leading zeros. The alias from
        // sn_map.ini replaces the whole name.
        QCOMPARE(lines(list),
                 QStringList({QStringLiteral("12345_001_05-Jan-2015"), QStringLiteral("Blue hole")}));
        select(list, {0, 1});
        // Ctrl+V views every selected line, with one request each, in list order.
        QTest::keyClick(list, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(m_opened.size(), 2);
        // The caption joins the dive number from the file name with the alias. Tag is that number,
        // and MasterIndex is the line's place in masterFileList.
        QCOMPARE(m_opened[1].Caption, QStringLiteral("Dive 17: Blue hole"));
        QCOMPARE(m_opened[1].Tag, 17);
        QCOMPARE(m_opened[1].MasterIndex, 1);
        QCOMPARE(m_opened[1].DiveFile, store("18030022_017_12-Mar-2019.nrdive"));
        QVERIFY(m_opened[1].load);
        QCOMPARE(m_opened[0].Caption, QStringLiteral("Dive 1"));

        // Viewing again brings the open windows forward instead of opening new ones.
        m_windows[0]->showMinimized();
        // m_opened stays at two because the opener is not called again; the minimized window is
        // restored instead.
        QTest::mouseClick(button(window, "ButtonView"), Qt::LeftButton);
        QCOMPARE(m_opened.size(), 2);
        QVERIFY(!m_windows[0]->isMinimized());
    }

    void onlyDemoDivesShowTheNotice()
    {
        dives({"DemoDive_001_05-Jan-2015"});
        TFDLManager window({});
        installOpener(window);
        openDiveLogs(window);
        QListWidget *list = window.diveLogs()->listBox();
        // With only demo dives, the list shows an empty line and a notice, and listTag is -1, so
        // nothing can be viewed.
        QCOMPARE(
            lines(list),
            QStringList({QString(), QStringLiteral(" Transfer the log data from dive computer now.  Dives "
                                                   "will then be listed here...")}));
        QCOMPARE(window.diveLogs()->listTag(), -1);
        select(list, {1});
        window.diveLogs()->ButtonViewClick();
        QVERIFY(m_opened.isEmpty());
        QVERIFY(!button(window, "ButtonView")->isEnabled());
    }

    void nextFromTheLastDiveWraps()
    {
        dives({"00012345_001_05-Jan-2015", "00012345_002_06-Jan-2015", "00012345_003_07-Jan-2015"});
        TFDLManager window({});
        installOpener(window);
        openDiveLogs(window);
        DiveLogsTab *tab = window.diveLogs();
        select(tab->listBox(), {2});
        tab->ButtonViewClick();
        QPointer<QWidget> last = m_windows.last();
        last->setGeometry(140, 150, 300, 200);
        tab->NextBack(+1, last);
        QCOMPARE(m_opened.last().MasterIndex, 0);
        QCOMPARE(m_opened.last().Caption, QStringLiteral("Dive 1"));
        QTRY_VERIFY(last.isNull()); // closed
        QCOMPARE(m_windows.last()->geometry(), QRect(140, 150, 300, 200));
        QCOMPARE(tab->selectedLines(), QList<int>({0}));

        tab->NextBack(-1, m_windows.last());
        QCOMPARE(m_opened.last().MasterIndex, 2);

        // With new dives first, Next moves up the list towards the later dives.
        window.setListOrder({window.listOrder().sortByDate, true});
        // The order set just above turns new dives first on while keeping the date sorting, and
        // reloadList rebuilds masterFileList with dive 3 first.
        tab->reloadList();
        for (const QPointer<QWidget> &w : m_windows)
            delete w.data();
        QCOMPARE(tab->masterFileList().first(), QStringLiteral("00012345_003_07-Jan-2015"));
        select(tab->listBox(), {1});
        tab->ButtonViewClick();
        tab->NextBack(+1, m_windows.last());
        QCOMPARE(m_opened.last().MasterIndex, 0);
        QCOMPARE(m_opened.last().Tag, 3);
        QCOMPARE(tab->selectedLines(), QList<int>({0}));
    }

    void threeDivesDeletedInOneOperation()
    {
        dives({"00012345_001_05-Jan-2015", "00012345_002_06-Jan-2015", "00012345_003_07-Jan-2015",
               "00012345_004_08-Jan-2015"});
        // The .txt of dive 2 must survive its dive's deletion, while the PDE states of deleted
        // dives 2 and 4 must go.
        QVERIFY(TestFiles::touch(store("00012345_002_06-Jan-2015.txt")));
        PdeData::SetDiveState(QStringLiteral("00012345_002"), ssSurveyStart);
        PdeData::SetDiveState(QStringLiteral("00012345_004"), ssSurveyStart);
        // A nonzero Divefiles value lets the test see the deletion reset it to 0.
        Settings::openForWriting().writeInteger(QStringLiteral("Divefiles"), 1234);
        TFDLManager window({});
        openDiveLogs(window);
        QListWidget *list = window.diveLogs()->listBox();
        select(list, {0, 1, 3});
        QTest::keyClick(list, Qt::Key_Delete, Qt::ShiftModifier);
        QTRY_COMPARE(lines(list), QStringList({QStringLiteral("003_07-Jan-2015")}));
        QVERIFY(!QFile::exists(store("00012345_001_05-Jan-2015.nrdive")));
        QVERIFY(!QFile::exists(store("00012345_004_08-Jan-2015.nrdive")));
        QVERIFY(QFile::exists(store("00012345_002_06-Jan-2015.txt")));
        QCOMPARE(PdeData::ReadAllStates().keys, QStringList());
        QCOMPARE(Settings::openForReading()->readInteger(QStringLiteral("Divefiles"), -1), 0);
        QVERIFY(window.summaryCache()->stale());
    }

    void orderTogglesAreStored()
    {
        dives({"00012345_002_06-Jan-2015", "00012345_001_05-Jan-2015"});
        TFDLManager window({});
        openDiveLogs(window);
        DiveLogsTab *tab = window.diveLogs();
        auto *reverse = tab->findChild<QAction *>(QStringLiteral("MenuPopRevOrder"));
        auto *byDate = tab->findChild<QAction *>(QStringLiteral("MenuPopDateOrder"));
        // Reversing puts dive 2 first and stores NewDivesFirst. Switching date order off stores
        // SortByDate as false and reaches the window's listOrder.
        reverse->trigger();
        QCOMPARE(tab->masterFileList().first(), QStringLiteral("00012345_002_06-Jan-2015"));
        QVERIFY(Settings::openForReading()->readBool(QStringLiteral("NewDivesFirst")));
        byDate->trigger();
        QVERIFY(!Settings::openForReading()->readBool(QStringLiteral("SortByDate"), true));
        QVERIFY(!window.listOrder().sortByDate);
        QMenu *popup = tab->findChild<QMenu *>(QStringLiteral("PopupListBox"));
        // Emitting aboutToShow makes the menu copy the current order into the actions' check
        // marks.
        Q_EMIT popup->aboutToShow();
        QVERIFY(reverse->isChecked());
        QVERIFY(!byDate->isChecked());
    }

    void tabListsInItsHostsOrderAndRegistersOldDivesOnce()
    {
        dives({"00012345_002_06-Jan-2015", "00012345_001_05-Jan-2015"});
        FakeDiveLogsHost host;
        DiveLogsTab tab(&host);
        // The first reload runs the one-time registration through the host, which writes a PDE
        // state for both dives.
        tab.reloadList();
        QCOMPARE(tab.masterFileList().first(), QStringLiteral("00012345_001_05-Jan-2015"));
        QVERIFY(host.registered);
        QCOMPARE(PdeData::ReadAllStates().keys.size(), 2);
        // The toggle reaches host.order through setListOrder, and the list is rebuilt from that
        // order.
        tab.findChild<QAction *>(QStringLiteral("MenuPopRevOrder"))->trigger();
        QVERIFY(host.order.newDivesFirst);
        QCOMPARE(tab.masterFileList().first(), QStringLiteral("00012345_002_06-Jan-2015"));

        // Registered once: a dive stored later waits for its transfer to register it.
        dives({"00012345_003_07-Jan-2015"});
        // The host now answers oldDivesRegistered with true, so the third dive gets no PDE state.
        tab.reloadList();
        QCOMPARE(tab.masterFileList().size(), 3);
        QCOMPARE(PdeData::ReadAllStates().keys.size(), 2);

        tab.listBox()->item(0)->setSelected(true);
        // Deleting calls markDetailsTable once, with false, and drops one of the three names.
        tab.deleteSelectedDives();
        QCOMPARE(host.marked, QList<bool>{false});
        QCOMPARE(tab.masterFileList().size(), 2);
    }

    void oneTimeSweepRegistersOldDives()
    {
        Settings::openForWriting().writeBool(QStringLiteral("OldDivesSearched"), false);
        dives({"00012345_001_05-Jan-2015", "00012345_002_06-Jan-2015"});
        // A state that is already stored must survive the sweep unchanged.
        PdeData::SetDiveState(QStringLiteral("00012345_002"), ssDoNotSubmit);
        TFDLManager window({});
        QVERIFY(!window.oldDivesRegistered());
        openDiveLogs(window);
        const PdeData::DiveStates states = PdeData::ReadAllStates();
        // The existing key stays first with its state. The sweep appends dive 1 with ssSurveyStart
        // and records OldDivesSearched.
        QCOMPARE(states.keys, QStringList({QStringLiteral("00012345_002"), QStringLiteral("00012345_001")}));
        QCOMPARE(states.states, QList<int>({ssDoNotSubmit, ssSurveyStart}));
        QVERIFY(window.oldDivesRegistered());
        QVERIFY(Settings::openForReading()->readBool(QStringLiteral("OldDivesSearched")));
    }

    void storeFilesThatCannotBeReadAreToldAndKept()
    {
        Settings::openForWriting().writeBool(QStringLiteral("OldDivesSearched"), false);
        dives({"00012345_001_05-Jan-2015"});
        // Known contents for each file let the test prove that none of them is rewritten after a
        // failed read.
        const QByteArray pde = "[00012345_009]\r\nstate=3\r\ndate=42000\r\n";
        const QByteArray map = "[FILENAME_ALIAS]\r\n00012345_001_05-Jan-2015=Reef\r\n";
        const QByteArray marks = QByteArray(68, 'b');
        QVERIFY(TestFiles::write(store("PDE_data.ini"), pde));
        QVERIFY(TestFiles::write(store("sn_map.ini"), map));
        QVERIFY(TestFiles::write(store("Bookmarks.dat"), marks));
        {
            // The bookmarks are read as the window is made and told once it shows.
            TestFiles::UnreadableFile unreadable(store("Bookmarks.dat"));
            TFDLManager window({});
            // The answer is set before any event processing, because the box comes up while
            // QTRY_VERIFY runs the event loop.
            MessageBox::setNextAnswer(QMessageBox::Ok);
            QTRY_VERIFY(MessageBox::lastText().contains(QStringLiteral("Bookmarks.dat cannot be read")));
            QVERIFY(MessageBox::lastText().startsWith(QStringLiteral("File error|")));
        }
        {
            // The one-time PDE sweep stops with a box and is tried again next time.
            TestFiles::UnreadableFile unreadable(store("PDE_data.ini"));
            // Each block makes one file unreadable for its own lifetime and builds a new window,
            // so each failure is met on its own.
            TFDLManager window({});
            MessageBox::setNextAnswer(QMessageBox::Ok);
            openDiveLogs(window);
            QVERIFY(MessageBox::lastText().contains(QStringLiteral("PDE_data.ini cannot be read")));
            // The failed sweep leaves registration undone, and PDE_data.ini keeps its original
            // bytes.
            QVERIFY(!window.oldDivesRegistered());
            QCOMPARE(TestFiles::read(store("PDE_data.ini")), pde);
        }
        {
            TestFiles::UnreadableFile unreadable(store("sn_map.ini"));
            TFDLManager window({});
            MessageBox::setNextAnswer(QMessageBox::Ok);
            openDiveLogs(window); // the sweep goes through now; the list shows without aliases
            QVERIFY(window.oldDivesRegistered());
            QVERIFY(MessageBox::lastText().contains(QStringLiteral("sn_map.ini cannot be read")));
            MessageBox::setNextAnswer(QMessageBox::Ok);
            // Without the map, the line shows the plain name instead of the alias Reef.
            QCOMPARE(lines(window.diveLogs()->listBox()), QStringList(QStringLiteral("001_05-Jan-2015")));
            DiveLogsTab *tab = window.diveLogs();
            select(tab->listBox(), {0});
            // ButtonRenameClick runs a modal dialog, so a timer started before the call fills in
            // the alias and presses OK from inside the dialog's event loop.
            QTimer::singleShot(10, [] {
                auto *dialog = qobject_cast<TFRename *>(QApplication::activeModalWidget());
                QVERIFY(dialog);
                dialog->EditAlias->setText(QStringLiteral("Wreck"));
                QTest::mouseClick(dialog->ButtonOk, Qt::LeftButton);
            });
            tab->ButtonRenameClick();
            // Saving the alias needs sn_map.ini, which still cannot be read, so a box reports this
            // and the file is kept.
            QVERIFY(MessageBox::lastText().contains(QStringLiteral("sn_map.ini cannot be read")));
            QVERIFY(MessageBox::lastText().endsWith(QStringLiteral("It was left as it is.")));
        }
        // Once every block has ended, both files still hold the bytes written at the start.
        QCOMPARE(TestFiles::read(store("sn_map.ini")), map);
        QCOMPARE(TestFiles::read(store("Bookmarks.dat")), marks);
    }
};

QTEST_MAIN(DiveLogsTabTest)
#include "DiveLogsTabTest.moc"
