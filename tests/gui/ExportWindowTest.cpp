/*
 * Tests "Export data" and "Print" from the dive list, and export from a dive window with Ctrl+E.
 * Each test gets a new TestHome with OldDivesSearched set, plus an empty out folder. storeDive
 * writes an X1 dive with the given number into the store folder. Save dialogs and message boxes
 * are mostly answered ahead of time through FileDialog::setNextAnswer and
 * MessageBox::setNextAnswer, and checked through lastRequest and lastText. Real file dialogs and
 * progress windows are answered by timers that fire inside their modal loops. written() lists the
 * out folder's files by name, and most checks compare against that list.
 */
#include "DiveFileBuilder.h"
#include "DiveImageTool.h"
#include "DiveLogsPage.h"
#include "DiveLogsTab.h"
#include "FileDialog.h"
#include "MessageBox.h"
#include "PageControl.h"
#include "Settings.h"
#include "TFDLManager.h"
#include "TFDive.h"
#include "TestFiles.h"
#include "TestHome.h"
#include "X1LogBuilder.h"

#include <QDir>
#include <QFileDialog>
#include <QListWidget>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <memory>

// "Export data" from the dive list and from a dive window, through the save dialog's test hook.
class ExportWindowTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestHome> m_home;

    QString storeDive(int number) const
    {
        // One gas with 79 % N2 and three samples at 9 m, 20 m and 5 m. The number is set on both
        // the log and the dive file, so the file name starts with the padded number, such as 001.
        return X1LogBuilder()
            .diveNumber(number)
            .gasTable({{.n2 = 79}})
            .samples({{.depthCm = 900}, {.depthCm = 2000}, {.depthCm = 500}})
            .diveFile()
            .diveNumber(number)
            .writeTo(m_home->folders().storeFolder);
    }
    QString outFolder() const { return m_home->path() + QStringLiteral("/out/"); }
    // Files only, sorted by name, so the expected lists can be written in a fixed order.
    QStringList written() const { return QDir(outFolder()).entryList(QDir::Files, QDir::Name); }

private Q_SLOTS:
    void init()
    {
        m_home = std::make_unique<TestHome>();
        // Written before any window is built, so each test's window reads it as already true.
        Settings::openForWriting().writeBool(QStringLiteral("OldDivesSearched"), true);
        QVERIFY(QDir().mkpath(outFolder()));
    }
    void cleanup() { m_home.reset(); }

    void exportButtonWritesTheSelectedDives()
    {
        storeDive(1);
        storeDive(2);
        storeDive(3);
        TFDLManager window({});
        openDiveLogs(window);
        QListWidget *list = window.diveLogs()->listBox();
        QCOMPARE(list->count(), 3);
        list->item(0)->setSelected(true);
        list->item(2)->setSelected(true);
        // Filter 1 ignores the typed name. With rows 0 and 2 selected, it writes a csv and a txt
        // per dive, named after the dive, plus one uddf named from the first to the last dive.
        FileDialog::setNextAnswer(FileDialog::Answer{outFolder() + QStringLiteral("typed"), 1});
        window.findChild<QPushButton *>(QStringLiteral("ButtonExport"))->click();

        const FileDialog::Request asked = FileDialog::lastRequest();
        QCOMPARE(asked.title, QStringLiteral("Export dive data:  Save As"));
        // The suggested name is that of the first selected dive.
        QCOMPARE(asked.fileName, QStringLiteral("001_12-Mar-2024"));
        // The dialog is placed 20 px right of and 50 px below the window frame's top-left corner.
        QCOMPARE(asked.position, window.frameGeometry().topLeft() + QPoint(20, 50));
        QVERIFY(asked.filter.endsWith(QStringLiteral(";;UDDF 3.2 validated (*.uddf)")));
        QCOMPARE(written(),
                 QStringList({QStringLiteral("001_12-Mar-2024.csv"), QStringLiteral("001_12-Mar-2024.txt"),
                              QStringLiteral("001_12-Mar-2024_to_003_12-Mar-2024.uddf"),
                              QStringLiteral("003_12-Mar-2024.csv"), QStringLiteral("003_12-Mar-2024.txt")}));
        QVERIFY(TestFiles::read(outFolder() + QStringLiteral("001_12-Mar-2024_to_003_12-Mar-2024.uddf"))
                    .contains("<name>Nereon divelog manager</name>"));

        // Cancelled: nothing more is written; the dialog opens in the folder used last.
        QDir(outFolder()).removeRecursively();
        // std::nullopt answers the dialog as cancelled.
        FileDialog::setNextAnswer(std::nullopt);
        window.findChild<QPushButton *>(QStringLiteral("ButtonExport"))->click();
        QVERIFY(!QDir(outFolder()).exists());
        // The folder is reported without a trailing slash, hence the added '/'.
        QCOMPARE(FileDialog::lastRequest().folder + u'/', outFolder());
    }

    void diveWindowCtrlEExportsItsDive()
    {
        storeDive(1);
        storeDive(2);
        TFDLManager window({});
        openDiveLogs(window);
        DiveLogsTab *tab = window.diveLogs();
        tab->listBox()->item(1)->setSelected(true);
        tab->ButtonViewClick();
        TFDive *dive = nullptr;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<TFDive *>(w); d && d->isVisible())
                dive = d;
        QVERIFY(dive);
        tab->listBox()->clearSelection();
        tab->listBox()->item(0)->setSelected(true); // the window still exports its own dive
        // Filter 3 writes one csv under the typed name, with ".csv" always appended: "mine.csv"
        // becomes "mine.csv.csv".
        FileDialog::setNextAnswer(FileDialog::Answer{outFolder() + QStringLiteral("mine.csv"), 3});
        // The dive window must be active for the Ctrl+E key press to reach its shortcut.
        QApplication::setActiveWindow(dive);
        QVERIFY(QTest::qWaitForWindowActive(dive));
        QTest::keyClick(dive, Qt::Key_E, Qt::ControlModifier);
        QCOMPARE(FileDialog::lastRequest().position, dive->frameGeometry().topLeft() + QPoint(20, 50));
        QCOMPARE(written(), QStringList{QStringLiteral("mine.csv.csv")}); // the name as typed, + ".csv"
        QVERIFY(TestFiles::read(outFolder() + QStringLiteral("mine.csv.csv")).startsWith("Depth"));
        dive->close();
    }

    // The export folder is one for the program: an image saved from one dive window moves where the
    // other dive windows and "Export data" start.
    void savingAnImageMovesTheExportFolderOfEveryWindow()
    {
        storeDive(1);
        storeDive(2);
        TFDLManager window({});
        openDiveLogs(window);
        DiveLogsTab *tab = window.diveLogs();
        QList<TFDive *> dives;
        // Views rows 0 and 1 in turn, and collects each newly shown dive window once.
        for (int row : {0, 1}) {
            tab->listBox()->clearSelection();
            tab->listBox()->item(row)->setSelected(true);
            tab->ButtonViewClick();
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *d = qobject_cast<TFDive *>(w); d && d->isVisible() && !dives.contains(d))
                    dives << d;
        }
        QCOMPARE(dives.size(), 2);
        const QString documents = QDir::cleanPath(m_home->folders().exportFolder);

        // Answers the next real file dialog: notes where it opened, then saves under `name` or cancels.
        QString openedIn;
        const auto answerDialog = [&](const QString &name) {
            // A zero-delay single shot fires on the next event loop pass, which is the dialog's
            // modal loop. It therefore runs while the save call below is still blocked, and
            // openedIn is set before that call returns.
            QTimer::singleShot(0, this, [&openedIn, name] {
                auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
                QVERIFY(dialog);
                openedIn = QDir::cleanPath(dialog->directory().absolutePath());
                if (name.isEmpty()) {
                    dialog->reject();
                    return;
                }
                dialog->selectFile(name);
                static_cast<QDialog *>(dialog)->accept();
            });
        };
        // Cancelled, the first dialog opens in the export folder from TestHome.
        answerDialog(QString());
        dives[1]->images()->saveDetailsAs();
        QCOMPARE(openedIn, documents);

        // Saving graph.png in the out folder moves the shared export folder there, so the other
        // window's next dialog opens in out.
        answerDialog(outFolder() + QStringLiteral("graph.png"));
        dives[0]->images()->saveImageAs();
        QCOMPARE(openedIn, documents);
        QCOMPARE(written(), QStringList{QStringLiteral("graph.png")});

        answerDialog(QString());
        dives[1]->images()->saveDetailsAs();
        QCOMPARE(openedIn, QDir::cleanPath(outFolder()));

        // "Export data" starts there too; cancelled, it keeps the folder it showed.
        FileDialog::setNextAnswer(std::nullopt);
        window.findChild<QPushButton *>(QStringLiteral("ButtonExport"))->click();
        QCOMPARE(QDir::cleanPath(FileDialog::lastRequest().folder), QDir::cleanPath(outFolder()));
        // The image is saved in the home folder this time, yet the next "Export data" still starts
        // in out, as the check below shows.
        answerDialog(m_home->path() + QStringLiteral("/graph.png"));
        dives[0]->images()->saveImageAs();
        FileDialog::setNextAnswer(std::nullopt);
        window.findChild<QPushButton *>(QStringLiteral("ButtonExport"))->click();
        QCOMPARE(QDir::cleanPath(FileDialog::lastRequest().folder), QDir::cleanPath(outFolder()));
        for (TFDive *dive : dives)
            dive->close();
    }

    // More than three dives show a progress window; cancelling it stops the export after the dives
    // done so far, whose files stay.
    void cancellingTheProgressWindowStopsTheExport()
    {
        // Five dives, more than three, so the export shows a progress window.
        for (int n = 1; n <= 5; ++n)
            storeDive(n);
        TFDLManager window({});
        openDiveLogs(window);
        QListWidget *list = window.diveLogs()->listBox();
        for (int row = 0; row < 5; ++row)
            list->item(row)->setSelected(true);
        FileDialog::setNextAnswer(FileDialog::Answer{outFolder() + QStringLiteral("typed"), 1});
        QString seen;
        QTimer canceller;
        connect(&canceller, &QTimer::timeout, this, [&seen] {
            for (QWidget *w : QApplication::topLevelWidgets()) {
                auto *progress = qobject_cast<QProgressDialog *>(w);
                // The check runs inside the progress window's loop, because the timer fires every
                // pass. It cancels once the value reaches 2, so dives 1 and 2 are fully exported
                // and their four files stay.
                if (progress && progress->isVisible() && progress->value() == 2) {
                    seen = progress->windowTitle() + u'|' + progress->labelText();
                    progress->cancel();
                }
            }
        });
        canceller.start(0);
        window.findChild<QPushButton *>(QStringLiteral("ButtonExport"))->click();
        QCOMPARE(seen, QStringLiteral("Export data|Exporting dive data..."));
        QCOMPARE(written(),
                 QStringList({QStringLiteral("001_12-Mar-2024.csv"), QStringLiteral("001_12-Mar-2024.txt"),
                              QStringLiteral("002_12-Mar-2024.csv"), QStringLiteral("002_12-Mar-2024.txt")}));
    }

    // A folder that takes no files fails every file: one box tells the first failure and the count.
    void unwritableFolderShowsOneBox()
    {
        storeDive(1);
        storeDive(2);
        // A plain file named "blocker" means nothing can be created below "blocker/".
        QVERIFY(TestFiles::write(outFolder() + QStringLiteral("blocker"), "a file, not a folder"));
        TFDLManager window({});
        openDiveLogs(window);
        window.diveLogs()->listBox()->item(0)->setSelected(true);
        window.diveLogs()->listBox()->item(1)->setSelected(true);
        FileDialog::setNextAnswer(FileDialog::Answer{outFolder() + QStringLiteral("blocker/typed"), 1});
        // The expected box is answered through MessageBox; any real QMessageBox the closer finds
        // counts as a second box.
        MessageBox::setNextAnswer(QMessageBox::Ok);
        int strayBoxes = 0;
        QTimer closer; // a second box would wait for an answer
        connect(&closer, &QTimer::timeout, this, [&strayBoxes] {
            for (QWidget *w : QApplication::topLevelWidgets()) {
                if (auto *box = qobject_cast<QMessageBox *>(w); box && box->isVisible()) {
                    ++strayBoxes;
                    box->done(QMessageBox::Ok);
                }
            }
        });
        closer.start(50);
        window.findChild<QPushButton *>(QStringLiteral("ButtonExport"))->click();
        QCOMPARE(strayBoxes, 0);
        const QString text = MessageBox::lastText();
        QVERIFY2(text.startsWith(QStringLiteral("File error|") + outFolder() + QStringLiteral("blocker/")),
                 qPrintable(text));
        // Two dives with filter 1 make five files: 2 csv, 2 txt and 1 uddf. The box names the
        // first failure and counts the other 4.
        QVERIFY2(text.endsWith(QStringLiteral("\r\n\r\n4 more files could not be written.")),
                 qPrintable(text));
    }

    void refusedDiveShowsTheBox()
    {
        const QString bad = m_home->folders().storeFolder + QStringLiteral("00004711_001_12-Mar-2024.nrdive");
        // 400 bytes of 0x01 under a valid dive file name: the list shows the dive, but loading it
        // fails.
        QVERIFY(TestFiles::write(bad, QByteArray(400, '\x01')));
        TFDLManager window({});
        openDiveLogs(window);
        window.diveLogs()->listBox()->item(0)->setSelected(true);
        FileDialog::setNextAnswer(FileDialog::Answer{outFolder() + QStringLiteral("typed"), 3});
        MessageBox::setNextAnswer(QMessageBox::Ok);
        window.findChild<QPushButton *>(QStringLiteral("ButtonExport"))->click();
        QCOMPARE(MessageBox::lastText(),
                 QStringLiteral("Cannot access a dive data file from the drive.|Unable to load dive file"));
        // The failing load stops the export before any file is written.
        QVERIFY(written().isEmpty());
    }

    // No printer is installed here: the pages go into a PDF file named in the save dialog.
    void printLogBookIntoAPdf()
    {
        for (int n = 1; n <= 4; ++n)
            storeDive(n);
        TFDLManager window({});
        openDiveLogs(window);
        QListWidget *list = window.diveLogs()->listBox();
        for (int row = 0; row < 4; ++row)
            list->item(row)->setSelected(true);
        const QString pdf = outFolder() + QStringLiteral("book.pdf");
        FileDialog::setNextAnswer(FileDialog::Answer{pdf, 1});
        // The print path asks only for a PDF file name.
        window.findChild<QPushButton *>(QStringLiteral("ButtonPrint"))->click();
        QCOMPARE(FileDialog::lastRequest().filter, QStringLiteral("PDF (*.pdf)"));
        const QByteArray bytes = TestFiles::read(pdf);
        QVERIFY(bytes.startsWith("%PDF"));
        // Page objects are counted with either a newline or a space after "/Type /Page", which
        // leaves out "/Type /Pages". Four dives give four pages.
        QCOMPARE(bytes.count("/Type /Page\n") + bytes.count("/Type /Page "), 4);
    }

    void failingDiveStopsThePrinting()
    {
        storeDive(1);
        const QString bad = m_home->folders().storeFolder + QStringLiteral("00004711_002_12-Mar-2024.nrdive");
        QVERIFY(TestFiles::write(bad, QByteArray(400, '\x01')));
        storeDive(3);
        TFDLManager window({});
        openDiveLogs(window);
        QListWidget *list = window.diveLogs()->listBox();
        for (int row = 0; row < 3; ++row)
            list->item(row)->setSelected(true);
        const QString pdf = outFolder() + QStringLiteral("book.pdf");
        FileDialog::setNextAnswer(FileDialog::Answer{pdf, 1});
        MessageBox::setNextAnswer(QMessageBox::Ok);
        window.findChild<QPushButton *>(QStringLiteral("ButtonPrint"))->click();
        QCOMPARE(MessageBox::lastText(),
                 QStringLiteral("Cannot access a dive data file from the drive.|Unable to load "
                                "dive file - is it being used by another program?"));
        const QByteArray bytes = TestFiles::read(pdf);
        // Dive 2 fails to load, so only dive 1's page is in the file and dive 3 is never printed.
        QCOMPARE(bytes.count("/Type /Page\n") + bytes.count("/Type /Page "), 1); // the page before it stays
    }
};

QTEST_MAIN(ExportWindowTest)
#include "ExportWindowTest.moc"
