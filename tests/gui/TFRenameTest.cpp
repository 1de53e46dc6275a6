/*
 * Exercises the rename dialog from the dive list: renaming several selected dives one dialog at a
 * time, with aliases kept in sn_map.ini, and the default alias scheme that one dialog saves and a
 * new dialog loads again. Modal dialogs are answered from timers that fire inside the blocking
 * call.
 */
#include "DiveLogsFixture.h"

class TFRenameTest : public QObject, public DiveLogsFixture
{
    Q_OBJECT

private Q_SLOTS:
    void init() { setUpHome(); }
    void cleanup() { tearDownHome(); }

    void renameEachSelectedDive()
    {
        dives({"00012345_001_05-Jan-2015", "00012345_002_06-Jan-2015", "00012345_003_07-Jan-2015"});
        // The second and third dives start with aliases, the first without.
        IniFile(store("sn_map.ini"))
            .writeString(kAliases, QStringLiteral("00012345_002_06-Jan-2015"), QStringLiteral("Old name"));
        IniFile(store("sn_map.ini"))
            .writeString(kAliases, QStringLiteral("00012345_003_07-Jan-2015"), QStringLiteral("Wreck"));
        TFDLManager window({});
        openDiveLogs(window);
        DiveLogsTab *tab = window.diveLogs();
        select(tab->listBox(), {0, 1, 2});

        // First: a new alias, second: cancelled, third: blanks remove the alias.
        QStringList seen;
        int shown = 0;
        // Retries every 10 ms until a TFRename is the active modal, then reschedules itself after
        // each answer until three dialogs are done; it captures itself by reference to do so.
        std::function<void()> answer = [&] {
            auto *dialog = qobject_cast<TFRename *>(QApplication::activeModalWidget());
            if (!dialog) {
                QTimer::singleShot(10, answer);
                return;
            }
            seen << dialog->EditFilename->text() + u'|' + dialog->EditAlias->text();
            ++shown;
            if (shown == 2) {
                // Escape cancels the second dive, which keeps Old name.
                QTest::keyClick(dialog, Qt::Key_Escape);
            } else {
                dialog->EditAlias->setText(shown == 1 ? QStringLiteral(" First dive ")
                                                      : QStringLiteral("   "));
                QTest::keyClick(dialog->EditAlias, Qt::Key_Return); // moves on, does not close
                QVERIFY(dialog->isVisible());
                QTest::mouseClick(dialog->ButtonOk, Qt::LeftButton);
            }
            if (shown < 3)
                QTimer::singleShot(10, answer);
        };
        QTimer::singleShot(10, answer);
        // Shows one modal dialog per selected dive and returns only after the third.
        tab->ButtonRenameClick();
        QCOMPARE(shown, 3);
        QCOMPARE(seen, QStringList({QStringLiteral("00012345_001_05-Jan-2015|"),
                                    QStringLiteral("00012345_002_06-Jan-2015|Old name"),
                                    QStringLiteral("00012345_003_07-Jan-2015|Wreck")}));
        // ' First dive ' is trimmed; blanks remove the Wreck alias, so the list falls back to the
        // file name without its leading serial part.
        QCOMPARE(lines(tab->listBox()), QStringList({QStringLiteral("First dive"), QStringLiteral("Old name"),
                                                     QStringLiteral("003_07-Jan-2015")}));
        QVERIFY(
            !IniFile(store("sn_map.ini")).valueExists(kAliases, QStringLiteral("00012345_003_07-Jan-2015")));
    }

    void renameDialogScheme()
    {
        TFDLManager window({});
        TFRename *dialog = window.renameDialog();
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Rename a file "));
        QVERIFY(dialog->RadioBtnOff->isChecked());
        QVERIFY(!dialog->EditAlias1->isEnabled());
        QVERIFY(dialog->EditDefaultAlias->text().startsWith(QStringLiteral(" 186 ")));
        dialog->show();
        // Choosing the dive number scheme enables only the first alias field.
        QTest::mouseClick(dialog->RadioBtnDiveN, Qt::LeftButton, {}, QPoint(5, 10));
        QVERIFY(dialog->EditAlias1->isEnabled());
        QVERIFY(!dialog->EditAlias2->isEnabled());
        QCOMPARE(dialog->EditDefaultAlias->text(), QStringLiteral(" My dive 225"));
        dialog->EditExtraNum->setText(QStringLiteral("-100"));
        QTest::mouseClick(dialog->CheckBoxAddSub, Qt::LeftButton, {}, QPoint(5, 10));
        // Add/sub applies the extra number -100: 225 - 100 = 125.
        QCOMPARE(dialog->EditDefaultAlias->text(), QStringLiteral(" My dive 125"));
        // Saving hides the dialog and stores the scheme.
        QTest::mouseClick(dialog->ButtonSave, Qt::LeftButton);
        QVERIFY(!dialog->isVisible());

        TNewDiveUpload dive;
        dive.DiveNumber = 117;
        dive.FileName = QStringLiteral("00012345_117_05-Jan-2015");
        // Dive 117 with the -100 offset gives My dive 17, and the result ends with ', '.
        QCOMPARE(dialog->ApplyDefaultAliases({dive}), QStringLiteral("My dive 17, "));

        // A new dialog starts from the saved scheme.
        TFRename again;
        QVERIFY(again.RadioBtnDiveN->isChecked());
        QVERIFY(again.CheckBoxAddSub->isChecked());
        QCOMPARE(again.EditExtraNum->text(), QStringLiteral("-100"));
    }
};

QTEST_MAIN(TFRenameTest)
#include "TFRenameTest.moc"
