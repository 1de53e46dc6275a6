/*
 * Runs the main window's DAN tab, the upload history window and the backup panel on the settings
 * tab against a home folder made for one test only. Each test writes state files or dive files
 * into that home first, then builds the window and checks what it shows or writes. File and
 * message dialogs are answered ahead of time through FileDialog::setNextAnswer and
 * MessageBox::setNextAnswer. The tests then read back the recorded request or last text instead of
 * waiting on a real dialog. keepPicture saves screenshots only when an environment variable names
 * a folder.
 */
#include "AtomicFile.h"
#include "BackupPanel.h"
#include "DanTab.h"
#include "DiveFileBuilder.h"
#include "DiveSmryThread.h"
#include "DiveStream.h"
#include "FileDialog.h"
#include "MessageBox.h"
#include "OrvaneImport.h"
#include "PageControl.h"
#include "PdeData.h"
#include "TFDLManager.h"
#include "TFHistory.h"
#include "TestFiles.h"
#include "TestHome.h"
#include "X1LogBuilder.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTreeWidget>

#include <memory>

#include <zip.h>

class StoreUtilsWindowTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // QtTest calls init before every test function, so store() and PdeData::filePath() always
    // point into a fresh home.
    void init() { m_home = std::make_unique<TestHome>(); }
    // Releases the home before the next test's init builds a new one, so no state file or dive
    // carries over.
    void cleanup() { m_home.reset(); }

    void danTabShowsTheStoredDetailsReadOnly()
    {
        // The Name field is split on ^: the checks below show surname, first name, suffix and
        // title taken from it. "dob" is yyyymmdd, so 19800215 gives year 1980, month combo index 1
        // and day 15. morf=1 ticks the female button.
        writePdeData("[Details]\r\nName=Doe^Jane^Q^Jr^Dr^\r\ndob=19800215\r\nmorf=1\r\n"
                     "phone=44^20^1234567^^\r\nemail=Jane@Example.ORG\r\nPDE_number=P1\r\nDAN_number=D2\r\n");
        TFDLManager window({});
        QVERIFY(window.pageControl()->isTabVisible(TFDLManager::tabDAN));
        window.pageControl()->setCurrentIndex(TFDLManager::tabDAN);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        keepPicture(&window, QStringLiteral("dan-tab"));
        const DanTab *tab = window.danTab();
        QCOMPARE(edit(tab, "EditSurName")->text(), QStringLiteral("Doe"));
        QCOMPARE(edit(tab, "EditFirstName")->text(), QStringLiteral("Jane"));
        QCOMPARE(edit(tab, "EditSuffix")->text(), QStringLiteral("Jr"));
        QCOMPARE(combo(tab, "ComboBoxTitle")->currentText(), QStringLiteral("Dr"));
        QCOMPARE(combo(tab, "ComboBoxYear")->currentText(), QStringLiteral("1980"));
        QCOMPARE(combo(tab, "ComboBoxMonth")->currentIndex(), 1);
        QCOMPARE(combo(tab, "ComboBoxDay")->currentText(), QStringLiteral("15"));
        QVERIFY(tab->findChild<QRadioButton *>(QStringLiteral("RadioButtonFemale"))->isChecked());
        QCOMPARE(edit(tab, "EditIDD")->text(), QStringLiteral("44"));
        QCOMPARE(edit(tab, "EditAreaCode")->text(), QStringLiteral("20"));
        // The seven phone digits show split as 123-4567, and the email shows in lower case.
        QCOMPARE(edit(tab, "EditPhone")->text(), QStringLiteral("123-4567"));
        // The empty fourth phone part leaves the extension blank.
        QCOMPARE(edit(tab, "EditExt")->text(), QString());
        QCOMPARE(edit(tab, "EditEmail")->text(), QStringLiteral("jane@example.org"));
        // With all details present, the fields and the save button are disabled and the
        // missing-details label stays hidden.
        QVERIFY(!edit(tab, "EditSurName")->isEnabled());
        QVERIFY(!tab->findChild<QPushButton *>(QStringLiteral("ButtonPDESave"))->isEnabled());
        QVERIFY(!tab->labelPDEMissing()->isVisible());
    }

    // Each row appends one incomplete tail to the same Details section. The first two rows each
    // leave one required detail unusable, and the last row leaves out both.
    void missingDetailsShowTheLabel_data()
    {
        QTest::addColumn<QByteArray>("details");
        // A dob one digit short cannot be read as a date.
        QTest::newRow("dob of 7 characters") << QByteArray("dob=1980021\r\nmorf=2\r\n");
        QTest::newRow("sex not given") << QByteArray("dob=19800215\r\nmorf=0\r\n");
        QTest::newRow("nothing stored") << QByteArray();
    }
    void missingDetailsShowTheLabel()
    {
        QFETCH(QByteArray, details);
        writePdeData("[Details]\r\nName=Doe^Jane^^^Mr^\r\nphone=1^555^1234567^9^\r\nemail=a@b\r\n" + details);
        TFDLManager window({});
        window.pageControl()->setCurrentIndex(TFDLManager::tabDAN);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(window.danTab()->labelPDEMissing()->isVisible());
        // Only the short-dob row also checks that no year is selected, which the combo reports as
        // index -1.
        if (details.startsWith("dob=1980021\r"))
            QCOMPARE(combo(window.danTab(), "ComboBoxYear")->currentIndex(), -1);
    }

    void historyListsTheLastDiveFirstAndExcludesADive()
    {
        // The dive of the second key has a file; its key as the dive itself gives it is the same.
        X1LogBuilder log;
        // The log carries dive number 2, which matches the _002 key below.
        log.gas({.n2 = 79}).diveNumber(2);
        // Sixty samples: depth rises 20 cm per sample to 580 cm at i = 29 and i = 30, then falls
        // back to 0 at i = 59.
        for (int i = 0; i < 60; ++i)
            log.sample({.depthCm = 20 * std::min(i, 59 - i)});
        // A non-empty result from writeTo means the dive file for serial 00004711, dive 2 was
        // written into the store.
        QVERIFY(!log.diveFile().serial(QStringLiteral("00004711")).diveNumber(2).writeTo(store()).isEmpty());
        // Three keys, and only _002 has a dive file. States 3, 1 and 5 show below as Completed,
        // Survey req'd and Do not submit.
        writePdeData(
            "[Details]\r\n[00004711_001]\r\nstate=3\r\ndate=45000\r\n"
            "[00004711_002]\r\nstate=1\r\ndate=45001\r\n[00004711_009]\r\nstate=5\r\ndate=45002\r\n");

        TFHistory history;
        history.show();
        QVERIFY(QTest::qWaitForWindowExposed(&history));
        keepPicture(&history, QStringLiteral("history"));
        QTreeWidget *list = history.listView();
        QCOMPARE(history.windowTitle(), QStringLiteral("PDE dive upload history"));
        // One row per key, with the highest key first, so _009 is row 0 and _001 is row 2.
        QCOMPARE(list->topLevelItemCount(), 3);
        QCOMPARE(rowTexts(list, 0),
                 QStringList({QStringLiteral("00004711_009"), QStringLiteral("Do not submit"),
                              QStringLiteral("    -    "), QStringLiteral("3")}));
        QCOMPARE(rowTexts(list, 1).mid(1), QStringList({QStringLiteral("Survey req'd"),
                                                        QStringLiteral("    -    "), QStringLiteral("2")}));
        QCOMPARE(rowTexts(list, 2).at(1), QStringLiteral("Completed"));
        const QLocale locale;
        // The expected date is built from the current locale's short day and month names, so the
        // check holds in any language. Only the completed row shows a date; the others show a
        // dash.
        QCOMPARE(rowTexts(list, 2).at(2), locale.dayName(3, QLocale::ShortFormat) + QStringLiteral("  ") +
                                              locale.monthName(3, QLocale::ShortFormat) +
                                              QStringLiteral(" 15, 2023")); // day 45000

        // A completed dive cannot be excluded.
        QVERIFY(history.preparePopup(list->visualItemRect(list->topLevelItem(2)).center()));
        QVERIFY(!history.doNotSubmitItem()->isEnabled());
        QVERIFY(history.preparePopup(list->visualItemRect(list->topLevelItem(0)).center()));
        // Key _009 is stored with state 5, so its action starts checked.
        QVERIFY(history.doNotSubmitItem()->isChecked());

        QVERIFY(history.preparePopup(list->visualItemRect(list->topLevelItem(1)).center()));
        QVERIFY(history.doNotSubmitItem()->isEnabled());
        QVERIFY(!history.doNotSubmitItem()->isChecked());
        // Triggering toggles the state: Survey req'd becomes Do not submit, and the second trigger
        // after a fresh preparePopup turns it back.
        history.doNotSubmitItem()->trigger();
        QCOMPARE(rowTexts(list, 1).at(1), QStringLiteral("Do not submit"));
        QVERIFY(history.preparePopup(list->visualItemRect(list->topLevelItem(1)).center()));
        history.doNotSubmitItem()->trigger();
        QCOMPARE(rowTexts(list, 1).at(1), QStringLiteral("Survey req'd"));

        // A key without a file stays as it is.
        QVERIFY(history.preparePopup(list->visualItemRect(list->topLevelItem(0)).center()));
        // Key _009 has no dive file in the store, so triggering leaves its row as it was.
        history.doNotSubmitItem()->trigger();
        QCOMPARE(rowTexts(list, 0).at(1), QStringLiteral("Do not submit"));
    }

    void backupThenImportThroughTheSettingsTab()
    {
        // One dive in the store gives the backup something to archive.
        TestFiles::write(store() + QStringLiteral("00004711_001_12Mar2024.nrdive"), "dive");
        TFDLManager window({});
        window.pageControl()->setCurrentIndex(TFDLManager::tabUtils);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        BackupPanel *panel = window.backupPanel();

        const QString archive = m_home->path() + QStringLiteral("/mine");
        // The answer has no extension; the panel adds .zip, as the exists check shows.
        FileDialog::setNextAnswer(FileDialog::Answer{archive});
        QTest::mouseClick(panel->findChild<QPushButton *>(QStringLiteral("ButtonSavelogs")), Qt::LeftButton);
        QCOMPARE(FileDialog::lastRequest().title, QStringLiteral("Export / backup dive files:  Save As"));
        // The dialog is offered nrdlm_dives as the default file name.
        QCOMPARE(FileDialog::lastRequest().fileName, QStringLiteral("nrdlm_dives"));
        QVERIFY(QFile::exists(archive + QStringLiteral(".zip")));
        QCOMPARE(panel->progressBarZip()->value(), 100);
        keepPicture(&window, QStringLiteral("settings-backup"));

        // No PDE state file exists yet, so the DAN tab is still hidden; the restore below creates
        // one.
        QVERIFY(!window.pageControl()->isTabVisible(TFDLManager::tabDAN));

        // An archive with a hostile entry: the good dive is restored, the other reported.
        const QString evil = m_home->path() + QStringLiteral("/evil.zip");
        int code = 0;
        // The archive is built directly with libzip. ZIP_TRUNCATE replaces a file left at that
        // path.
        zip_t *zip = zip_open(QFile::encodeName(evil).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
        QVERIFY(zip);
        // Static storage keeps the bytes alive until zip_close, because zip_source_buffer reads
        // them only when the archive is written. The length of 4 leaves out the terminating nul.
        static const char content[] = "dive";
        zip_file_add(zip, "../evil.nrdive", zip_source_buffer(zip, content, 4, 0), 0);
        zip_file_add(zip, "00004711_002_13Mar2024.nrdive", zip_source_buffer(zip, content, 4, 0), 0);
        // zip_close writes the archive to disk and returns 0 on success.
        QCOMPARE(zip_close(zip), 0);
        FileDialog::setNextAnswer(FileDialog::Answer{evil});
        // The Ok answer is for the box that reports the skipped entry.
        MessageBox::setNextAnswer(QMessageBox::Ok);
        QPushButton *load = panel->findChild<QPushButton *>(QStringLiteral("ButtonLoadDivelogs"));
        // Recorded so the test can show that no box appeared before the restore thread finished.
        const QString boxBefore = MessageBox::lastText();
        QTest::mouseClick(load, Qt::LeftButton);
        // The restore runs on a thread of its own: the window goes on meanwhile, its buttons disabled,
        // and the box shows when it is done.
        QVERIFY(!load->isEnabled());
        keepPicture(&window, QStringLiteral("settings-restoring"));
        QCOMPARE(MessageBox::lastText(), boxBefore);
        // QTRY_COMPARE keeps the event loop running while it polls, which lets the restore
        // thread's result reach the window. The text is title and body joined by |.
        QTRY_COMPARE(MessageBox::lastText(),
                     QStringLiteral("Import dive files|These archive entries were not "
                                    "restored:\r\n../evil.nrdive (relative dots)"));
        QVERIFY(QFile::exists(store() + QStringLiteral("00004711_002_13Mar2024.nrdive")));
        // The entry with ../ is not written one folder above the store.
        QVERIFY(!QFile::exists(store() + QStringLiteral("../evil.nrdive")));
        QCOMPARE(panel->progressBarZip()->value(), 100);
        QVERIFY(load->isEnabled());
        // The restore marks the summary cache stale so dive summaries are built again.
        QVERIFY(window.summaryCache()->stale());
        // The state file now holds exactly one state, and it is ssDoNotSubmit.
        QCOMPARE(PdeData::ReadAllStates().states, QList<int>{ssDoNotSubmit});
        QVERIFY(window.pageControl()->isTabVisible(TFDLManager::tabDAN)); // the restore made the state file

        // A cancelled dialog changes nothing.
        FileDialog::setNextAnswer(std::nullopt);
        QTest::mouseClick(panel->findChild<QPushButton *>(QStringLiteral("ButtonLoadDivelogs")),
                          Qt::LeftButton);
        QCOMPARE(panel->progressBarZip()->value(), 0);
    }

    void copyFromOrvaneTwice()
    {
        // The folder the import copies from, derived from this test's store folder.
        const QString orvane = OrvaneImport::OrvaneStoreFolder(store());
        TFDLManager window({});
        window.pageControl()->setCurrentIndex(TFDLManager::tabUtils);
        // With that folder still empty, the copy button is disabled.
        QVERIFY(!window.backupPanel()->buttonVPLive()->isEnabled());
        window.pageControl()->setCurrentIndex(TFDLManager::tabAbout);

        QVERIFY(TestFiles::write(orvane + QStringLiteral("00004711_001_12Mar2024.ovdive"), "orvane dive"));
        // The test goes to another tab and back, so the panel looks at the folder again and now
        // enables the button.
        window.pageControl()->setCurrentIndex(TFDLManager::tabUtils);
        QPushButton *copy = window.backupPanel()->buttonVPLive();
        QVERIFY(copy->isEnabled());
        // The first click copies the one dive. The second copies none, because the dive is already
        // in the store under the store's own extension.
        for (const int expected : {1, 0}) {
            MessageBox::setNextAnswer(QMessageBox::Ok);
            QTest::mouseClick(copy, Qt::LeftButton);
            QCOMPARE(MessageBox::lastText(),
                     QStringLiteral("Dive log transfer|Imported %1 dives from Orvane dive log manager.")
                         .arg(expected));
        }
        // The background conversion may have sealed the copy meanwhile; its payload is what counts.
        QByteArray copied = TestFiles::read(store() + QStringLiteral("00004711_001_12Mar2024.nrdive"));
        // The check expects a false result, then compares the bytes left in copied with the source
        // file's content.
        QVERIFY(!UnsealDiveStream(copied));
        QCOMPARE(copied, QByteArray("orvane dive"));
    }

private:
    // Valid only between init and cleanup, while m_home exists.
    QString store() const { return m_home->folders().storeFolder; }
    static void writePdeData(const QByteArray &text)
    {
        // Writes the whole text as the PDE state file at the path PdeData reads from.
        QVERIFY(AtomicFile::write(PdeData::filePath(), text));
    }
    static QLineEdit *edit(const QWidget *tab, const char *name)
    {
        // findChild matches on object name and returns null when no child has that name.
        return tab->findChild<QLineEdit *>(QLatin1String(name));
    }
    static QComboBox *combo(const QWidget *tab, const char *name)
    {
        return tab->findChild<QComboBox *>(QLatin1String(name));
    }
    static QStringList rowTexts(const QTreeWidget *list, int row)
    {
        // Reads every column of one top-level row in column order. The row must exist.
        QStringList texts;
        for (int column = 0; column < list->columnCount(); ++column)
            texts << list->topLevelItem(row)->text(column);
        return texts;
    }
    // Optionally keeps a picture of a window, for a person to look at.
    static void keepPicture(QWidget *window, const QString &name)
    {
        // An unset or empty variable means no picture is kept.
        const QString folder = qEnvironmentVariable("NRDLM_WINDOW_PICTURES");
        if (!folder.isEmpty())
            window->grab().save(folder + u'/' + name + QStringLiteral(".png"));
    }

    // Owns the per-test home folder; init creates it and cleanup resets it.
    std::unique_ptr<TestHome> m_home;
};

// QTEST_MAIN creates the application and runs the private slots in declaration order. The moc
// include is needed because the Q_OBJECT class lives in a .cpp file.
QTEST_MAIN(StoreUtilsWindowTest)
#include "StoreUtilsWindowTest.moc"
