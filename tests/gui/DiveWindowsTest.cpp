/*
 * Tests the dive windows opened from the dive list. Stepping with ">>" and "<<" wraps around the
 * list, and the new window takes the old window's geometry and the list selection. Notes typed in
 * a window mark the summary cache stale, and they are saved when the main window closes. A dive
 * path given on the command line is opened when the window shows. Every test gets a new home
 * through init and cleanup, and builds its dives with realDives or dives before it creates
 * TFDLManager.
 */
#include "DiveLogsFixture.h"

class DiveWindowsTest : public QObject, public DiveLogsFixture
{
    Q_OBJECT

private:
    // Views the first listed dive; the one dive window that opens, or null.
    TFDive *viewFirstDive(TFDLManager &window)
    {
        select(window.diveLogs()->listBox(), {0});
        window.diveLogs()->ButtonViewClick();
        // Returns null also when two or more windows are open, so the caller's QVERIFY fails on
        // stray windows too.
        return diveWindows().size() == 1 ? diveWindows().first() : nullptr;
    }

    // Notes typed as a user does: the memo takes focus first.
    void typeNotes(TFDive &dive, const QString &text)
    {
        QFocusEvent focusIn(QEvent::FocusIn);
        // sendEvent delivers the focus-in at once, so the memo already has focus when the text
        // changes.
        QCoreApplication::sendEvent(dive.memo(), &focusIn);
        dive.memo()->setPlainText(text);
    }

private Q_SLOTS:
    // Qt Test runs init and cleanup around each test function, so each test starts and ends with
    // its own home.
    void init() { setUpHome(); }
    void cleanup() { tearDownHome(); }

    void diveWindowsStepThroughTheListAndWrap()
    {
        const QStringList paths = realDives(3);
        TFDLManager window({});
        openDiveLogs(window);
        DiveLogsTab *tab = window.diveLogs();
        // Row 2 is the last of the three dives, so ">>" from it must wrap around to row 0.
        select(tab->listBox(), {2});
        tab->ButtonViewClick();
        QCOMPARE(diveWindows().size(), 1);
        QPointer<TFDive> third = diveWindows().first();
        QCOMPARE(third->DiveFile, paths[2]);
        QCOMPARE(third->windowTitle(), QStringLiteral("Dive 3"));
        QVERIFY(!third->cellText(2, 0).isEmpty()); // loaded
        // Wider than any of the three needs for its summary texts.
        const QRect placed(120, 130, third->minimumWidth() + 40, 480);
        third->setGeometry(placed);

        buttonWithText(third, QStringLiteral(">>"))->click();
        // QTRY_VERIFY lets the event loop run until the QPointer clears, which shows the old
        // window is destroyed and not reused.
        QTRY_VERIFY(third.isNull());
        QCOMPARE(diveWindows().size(), 1);
        QPointer<TFDive> first = diveWindows().first();
        QCOMPARE(first->DiveFile, paths[0]);
        QCOMPARE(first->geometry(), placed);
        QCOMPARE(tab->selectedLines(), QList<int>({0}));

        // "<<" from the first dive wraps around to the last one, paths[2].
        buttonWithText(first, QStringLiteral("<<"))->click();
        QTRY_VERIFY(first.isNull());
        QCOMPARE(diveWindows().size(), 1);
        QCOMPARE(diveWindows().first()->DiveFile, paths[2]);
        diveWindows().first()->close();
    }

    void changedNotesMarkTheDetailsTable()
    {
        const QStringList paths = realDives(1);
        TFDLManager window({});
        openDiveLogs(window);
        // Marking is switched on before the dive opens, so closing the window with changed notes
        // can set the cache stale.
        window.markDetailsTable(true);
        TFDive *dive = viewFirstDive(window);
        QVERIFY(dive);
        typeNotes(*dive, QStringLiteral("Night dive"));
        dive->close();
        QTRY_VERIFY(window.summaryCache()->stale());
    }

    void closingTheMainWindowClosesTheDiveWindowsWithTheirNotes()
    {
        const QStringList paths = realDives(1);
        {
            TFDLManager window({});
            openDiveLogs(window);
            TFDive *dive = viewFirstDive(window);
            QVERIFY(dive);
            typeNotes(*dive, QStringLiteral("Wreck"));
            window.close();
            QVERIFY(diveWindows().isEmpty());
        }
        DiveLoadResult loaded;
        QVERIFY(LoadDiveRecord(paths[0], loaded));
        // data() is read up to its first NUL, so the whole stored description must be exactly
        // "Wreck".
        QCOMPARE(QByteArray(loaded.dive.Info.Description.data()), QByteArray("Wreck"));
        QVERIFY(Settings::openForReading()->readBool(QStringLiteral("RebuildDetailsReqd"), false));
    }

    void commandLineDiveOpensADiveWindow()
    {
        const QStringList paths = realDives(2);
        // The dive path is passed as the constructor's argument list, and the window opens it only
        // once it is shown, hence QTRY_COMPARE.
        TFDLManager window({paths[1]});
        window.show();
        QTRY_COMPARE(diveWindows().size(), 1);
        QCOMPARE(diveWindows().first()->DiveFile, paths[1]);
        QCOMPARE(diveWindows().first()->windowTitle(), QStringLiteral("Dive 2"));
        diveWindows().first()->close();
    }

    void commandLineDiveIsViewed()
    {
        dives({"00012345_001_05-Jan-2015", "00012345_002_06-Jan-2015"});
        TFDLManager window({store("00012345_002_06-Jan-2015.nrdive")});
        // The opener records each opening in m_opened. Its Caption shows which dive was opened,
        // and the page must have switched to the view tab.
        installOpener(window);
        window.show();
        QTRY_COMPARE(m_opened.size(), 1);
        QCOMPARE(m_opened[0].Caption, QStringLiteral("Dive 2"));
        QCOMPARE(window.pageControl()->currentIndex(), int(TFDLManager::tabView));
    }
};

QTEST_MAIN(DiveWindowsTest)
#include "DiveWindowsTest.moc"
