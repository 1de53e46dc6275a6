#include "DiveLogsTab.h"
#include "CalibrationPage.h"
#include "DetailsModel.h"
#include "DiveFileBuilder.h"
#include "DiveLoader.h"
#include "DiveLogsPage.h"
#include "DiveSmryThread.h"
#include "DiveSummary.h"
#include "IniFile.h"
#include "MessageBox.h"
#include "PO2Calibration.h"
#include "PageControl.h"
#include "PdeData.h"
#include "Settings.h"
#include "TFDLManager.h"
#include "TFDetails.h"
#include "TFDive.h"
#include "TFPO2CalView.h"
#include "TFRename.h"
#include "TdcLogBuilder.h"
#include "TestFiles.h"
#include "TestHome.h"
#include "X1LogBuilder.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

const QString kMap = QStringLiteral("sn_map.ini");
const QString kAliases = QStringLiteral("FILENAME_ALIAS");

QStringList lines(QListWidget *list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->item(i)->text();
    return texts;
}

QList<TFDive *> diveWindows()
{
    QList<TFDive *> windows;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *dive = qobject_cast<TFDive *>(w); dive && dive->isVisible())
            windows.append(dive);
    return windows;
}

QPushButton *buttonWithText(const QWidget *w, const QString &text)
{
    for (QPushButton *b : w->findChildren<QPushButton *>())
        if (b->text() == text)
            return b;
    return nullptr;
}

QPushButton *button(const QWidget &w, const char *name)
{
    return w.findChild<QPushButton *>(QLatin1String(name));
}

void select(QListWidget *list, std::initializer_list<int> rows)
{
    list->clearSelection();
    for (int r : rows)
        list->item(r)->setSelected(true);
}

DiveSummaryRecord summary(const char *name, int number, double lengthSeconds, float depth)
{
    DiveSummaryRecord r;
    r.Name = QString::fromLatin1(name);
    r.DC_sn = "12345";
    r.DiveNumber = number;
    r.DiveDate = 42000 + number;
    r.DiveLength = lengthSeconds / 86400;
    r.MaxDepth = depth;
    r.DecoModel = 4;
    return r;
}

// Counts the dialogs that show while it lives and closes each one, so a modal run returns.
class DialogWatch : public QObject
{
public:
    DialogWatch() { qApp->installEventFilter(this); }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show)
            if (auto *dialog = qobject_cast<QDialog *>(watched)) {
                ++shown;
                QTimer::singleShot(0, dialog, &QDialog::reject);
            }
        return false;
    }
    int shown = 0;
};

} // namespace

class DiveLogsTabTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestHome> m_home;
    QList<DiveViewRequest> m_opened;
    QList<QPointer<QWidget>> m_windows;

    QString store(const char *name) const { return m_home->storeFile(QString::fromLatin1(name)); }

    void dives(std::initializer_list<const char *> names)
    {
        for (const char *n : names)
            QVERIFY(TestFiles::touch(store(n) + QStringLiteral(".nrdive")));
    }

    // Stands in for the dive window: a plain top-level widget the list can find again.
    void installOpener(TFDLManager &window)
    {
        window.diveLogs()->diveWindows().setOpener([this](const DiveViewRequest &request) {
            m_opened.append(request);
            auto *w = new QWidget;
            w->setAttribute(Qt::WA_DeleteOnClose);
            w->setWindowTitle(request.Caption);
            m_windows.append(w);
            return w;
        });
    }

private Q_SLOTS:
    void init()
    {
        m_home = std::make_unique<TestHome>();
        m_opened.clear();
        m_windows.clear();
        Settings::openForWriting().writeBool(QStringLiteral("OldDivesSearched"), true);
    }
    void cleanup()
    {
        StopSummaryBuild();
        ResetSummaryCache();
        for (const QPointer<QWidget> &w : m_windows)
            delete w.data();
        m_home.reset();
    }

    void listsOneDeviceAndButtonStates()
    {
        dives({"00012345_002_06-Jan-2015", "00012345_001_05-Jan-2015", "DemoDive_001"});
        TFDLManager window({});
        openDiveLogs(window);
        QListWidget *list = window.diveLogs()->listBox();
        QCOMPARE(lines(list),
                 QStringList({QStringLiteral("001_05-Jan-2015"), QStringLiteral("002_06-Jan-2015")}));
        QVERIFY(!button(window, "ButtonView")->isEnabled());
        QVERIFY(!button(window, "ButtonRename")->isEnabled());
        QVERIFY(button(window, "ButtonPO2")->isHidden());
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
        QCOMPARE(lines(list),
                 QStringList({QStringLiteral("12345_001_05-Jan-2015"), QStringLiteral("Blue hole")}));
        select(list, {0, 1});
        QTest::keyClick(list, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(m_opened.size(), 2);
        QCOMPARE(m_opened[1].Caption, QStringLiteral("Dive 17: Blue hole"));
        QCOMPARE(m_opened[1].Tag, 17);
        QCOMPARE(m_opened[1].MasterIndex, 1);
        QCOMPARE(m_opened[1].DiveFile, store("18030022_017_12-Mar-2019.nrdive"));
        QVERIFY(m_opened[1].load);
        QCOMPARE(m_opened[0].Caption, QStringLiteral("Dive 1"));

        // Viewing again brings the open windows forward instead of opening new ones.
        m_windows[0]->showMinimized();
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
        window.NewDivesFirst = true;
        tab->TabSheetViewShow();
        for (const QPointer<QWidget> &w : m_windows)
            delete w.data();
        QCOMPARE(tab->MasterFileList.first(), QStringLiteral("00012345_003_07-Jan-2015"));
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
        QVERIFY(TestFiles::touch(store("00012345_002_06-Jan-2015.txt")));
        PdeData::SetDiveState(QStringLiteral("00012345_002"), ssSurveyStart);
        PdeData::SetDiveState(QStringLiteral("00012345_004"), ssSurveyStart);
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
        QVERIFY(window.RebuildDetailsReqd);
    }

    void orderTogglesAreStored()
    {
        dives({"00012345_002_06-Jan-2015", "00012345_001_05-Jan-2015"});
        TFDLManager window({});
        openDiveLogs(window);
        DiveLogsTab *tab = window.diveLogs();
        auto *reverse = tab->findChild<QAction *>(QStringLiteral("MenuPopRevOrder"));
        auto *byDate = tab->findChild<QAction *>(QStringLiteral("MenuPopDateOrder"));
        reverse->trigger();
        QCOMPARE(tab->MasterFileList.first(), QStringLiteral("00012345_002_06-Jan-2015"));
        QVERIFY(Settings::openForReading()->readBool(QStringLiteral("NewDivesFirst")));
        byDate->trigger();
        QVERIFY(!Settings::openForReading()->readBool(QStringLiteral("SortByDate"), true));
        QVERIFY(!window.SortByDate);
        QMenu *popup = tab->findChild<QMenu *>(QStringLiteral("PopupListBox"));
        Q_EMIT popup->aboutToShow();
        QVERIFY(reverse->isChecked());
        QVERIFY(!byDate->isChecked());
    }

    void renameEachSelectedDive()
    {
        dives({"00012345_001_05-Jan-2015", "00012345_002_06-Jan-2015", "00012345_003_07-Jan-2015"});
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
        std::function<void()> answer = [&] {
            auto *dialog = qobject_cast<TFRename *>(QApplication::activeModalWidget());
            if (!dialog) {
                QTimer::singleShot(10, answer);
                return;
            }
            seen << dialog->EditFilename->text() + u'|' + dialog->EditAlias->text();
            ++shown;
            if (shown == 2) {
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
        tab->ButtonRenameClick();
        QCOMPARE(shown, 3);
        QCOMPARE(seen, QStringList({QStringLiteral("00012345_001_05-Jan-2015|"),
                                    QStringLiteral("00012345_002_06-Jan-2015|Old name"),
                                    QStringLiteral("00012345_003_07-Jan-2015|Wreck")}));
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
        QTest::mouseClick(dialog->RadioBtnDiveN, Qt::LeftButton, {}, QPoint(5, 10));
        QVERIFY(dialog->EditAlias1->isEnabled());
        QVERIFY(!dialog->EditAlias2->isEnabled());
        QCOMPARE(dialog->EditDefaultAlias->text(), QStringLiteral(" My dive 225"));
        dialog->EditExtraNum->setText(QStringLiteral("-100"));
        QTest::mouseClick(dialog->CheckBoxAddSub, Qt::LeftButton, {}, QPoint(5, 10));
        QCOMPARE(dialog->EditDefaultAlias->text(), QStringLiteral(" My dive 125"));
        QTest::mouseClick(dialog->ButtonSave, Qt::LeftButton);
        QVERIFY(!dialog->isVisible());

        TNewDiveUpload dive;
        dive.DiveNumber = 117;
        dive.FileName = QStringLiteral("00012345_117_05-Jan-2015");
        QCOMPARE(dialog->ApplyDefaultAliases({dive}), QStringLiteral("My dive 17, "));

        // A new dialog starts from the saved scheme.
        TFRename again;
        QVERIFY(again.RadioBtnDiveN->isChecked());
        QVERIFY(again.CheckBoxAddSub->isChecked());
        QCOMPARE(again.EditExtraNum->text(), QStringLiteral("-100"));
    }

    void oneTimeSweepRegistersOldDives()
    {
        Settings::openForWriting().writeBool(QStringLiteral("OldDivesSearched"), false);
        dives({"00012345_001_05-Jan-2015", "00012345_002_06-Jan-2015"});
        PdeData::SetDiveState(QStringLiteral("00012345_002"), ssDoNotSubmit);
        TFDLManager window({});
        QVERIFY(!window.OldDivesSearched);
        openDiveLogs(window);
        const PdeData::DiveStates states = PdeData::ReadAllStates();
        QCOMPARE(states.keys, QStringList({QStringLiteral("00012345_002"), QStringLiteral("00012345_001")}));
        QCOMPARE(states.states, QList<int>({ssDoNotSubmit, ssSurveyStart}));
        QVERIFY(window.OldDivesSearched);
        QVERIFY(Settings::openForReading()->readBool(QStringLiteral("OldDivesSearched")));
    }

    void storeFilesThatCannotBeReadAreToldAndKept()
    {
        Settings::openForWriting().writeBool(QStringLiteral("OldDivesSearched"), false);
        dives({"00012345_001_05-Jan-2015"});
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
            MessageBox::setNextAnswer(QMessageBox::Ok);
            QTRY_VERIFY(MessageBox::lastText().contains(QStringLiteral("Bookmarks.dat cannot be read")));
            QVERIFY(MessageBox::lastText().startsWith(QStringLiteral("File error|")));
        }
        {
            // The one-time PDE sweep stops with a box and is tried again next time.
            TestFiles::UnreadableFile unreadable(store("PDE_data.ini"));
            TFDLManager window({});
            MessageBox::setNextAnswer(QMessageBox::Ok);
            openDiveLogs(window);
            QVERIFY(MessageBox::lastText().contains(QStringLiteral("PDE_data.ini cannot be read")));
            QVERIFY(!window.OldDivesSearched);
            QCOMPARE(TestFiles::read(store("PDE_data.ini")), pde);
        }
        {
            TestFiles::UnreadableFile unreadable(store("sn_map.ini"));
            TFDLManager window({});
            MessageBox::setNextAnswer(QMessageBox::Ok);
            openDiveLogs(window); // the sweep goes through now; the list shows without aliases
            QVERIFY(window.OldDivesSearched);
            QVERIFY(MessageBox::lastText().contains(QStringLiteral("sn_map.ini cannot be read")));
            MessageBox::setNextAnswer(QMessageBox::Ok);
            QCOMPARE(lines(window.diveLogs()->listBox()), QStringList(QStringLiteral("001_05-Jan-2015")));
            DiveLogsTab *tab = window.diveLogs();
            select(tab->listBox(), {0});
            QTimer::singleShot(10, [] {
                auto *dialog = qobject_cast<TFRename *>(QApplication::activeModalWidget());
                QVERIFY(dialog);
                dialog->EditAlias->setText(QStringLiteral("Wreck"));
                QTest::mouseClick(dialog->ButtonOk, Qt::LeftButton);
            });
            tab->ButtonRenameClick();
            QVERIFY(MessageBox::lastText().contains(QStringLiteral("sn_map.ini cannot be read")));
            QVERIFY(MessageBox::lastText().endsWith(QStringLiteral("It was left as it is.")));
        }
        QCOMPARE(TestFiles::read(store("sn_map.ini")), map);
        QCOMPARE(TestFiles::read(store("Bookmarks.dat")), marks);
    }

    void po2ButtonOnlyWithCalibrationFiles()
    {
        dives({"00012345_001_05-Jan-2015"});
        TFDLManager window({});
        openDiveLogs(window);
        QVERIFY(button(window, "ButtonPO2")->isHidden());
        QVERIFY(
            PO2Calibration::SaveCalibration(QStringLiteral("12345"), calibrationPage(100, true), 1, {1, 2}));
        QVERIFY(
            PO2Calibration::SaveCalibration(QStringLiteral("12345"), calibrationPage(200, false), 2, {1, 2}));
        window.diveLogs()->TabSheetViewShow();
        QVERIFY(!button(window, "ButtonPO2")->isHidden());

        TFPO2CalView *view = window.po2CalView();
        view->PopulatePO2List();
        view->show();
        QCOMPARE(view->ListView->rowCount(), 2);
        QCOMPARE(view->ListView->item(0, 2)->text(), QStringLiteral("FAIL"));
        QCOMPARE(view->ListView->item(0, 5)->text(),
                 QStringLiteral("  180.9    180.9    180.9  ").replace(u'.', QLocale().decimalPoint()));
        QVERIFY(!view->ListView->item(0, 2)->icon().isNull());
        QTest::mouseClick(view->RadioGood, Qt::LeftButton, {}, QPoint(5, 10));
        QCOMPARE(view->ListView->rowCount(), 1);
        QCOMPARE(view->ListView->item(0, 2)->text(), QStringLiteral("OK"));
        QCOMPARE(view->ListView->item(0, 0)->text(), QStringLiteral("12345"));
    }

    void detailsWaitWhileTheCacheRebuilds()
    {
        dives({"00012345_001_05-Jan-2015"});
        TFDLManager window({});
        openDiveLogs(window);
        std::atomic<bool> release{false};
        QVERIFY(StartSummaryBuild(nullptr, {}, [&](const QString &) {
            while (!release.load())
                QThread::msleep(5);
            return std::optional<DiveSummaryRecord>();
        }));
        MessageBox::setNextAnswer(QMessageBox::Ok);
        QTest::mouseClick(button(window, "ButtonDetails"), Qt::LeftButton);
        QCOMPARE(MessageBox::lastText(), QStringLiteral("Data base rebuilding|The data base is currently "
                                                        "rebuilding.  Try again in a few seconds."));
        QVERIFY(!window.detailsWindow()->isVisible());
        release.store(true);
    }

    void detailsWaitForAQuickBuildWithoutTheBox()
    {
        realDives(3);
        TFDLManager window({});
        openDiveLogs(window);
        QVERIFY(!SummaryFileExists());
        MessageBox::setNextAnswer(QMessageBox::Ok); // were a box to come, it would not block
        QTest::mouseClick(button(window, "ButtonDetails"), Qt::LeftButton);
        // No box came between: the table is there at once, built from the new cache.
        QVERIFY(window.detailsWindow()->isVisible());
        QCOMPARE(window.detailsWindow()->model()->rowCount(), 3);
        QVERIFY(!QApplication::overrideCursor());
        window.detailsWindow()->close();
    }

    void detailsTableSortsTotalsAndExports()
    {
        dives({"00012345_001_05-Jan-2015", "00012345_002_06-Jan-2015", "00012345_003_07-Jan-2015"});
        AddSummaryRecord(summary("00012345_001_05-Jan-2015", 1, 3940, 30.5f));
        AddSummaryRecord(summary("00012345_002_06-Jan-2015", 2, 1800, 12.25f));
        AddSummaryRecord(summary("00012345_003_07-Jan-2015", 3, 600, 45.0f));
        QVERIFY(SaveSummaryCache());
        TFDLManager window({});
        installOpener(window);
        openDiveLogs(window);
        QTest::keyClick(window.diveLogs()->listBox(), Qt::Key_D, Qt::ControlModifier);
        TFDetails *details = window.detailsWindow();
        QVERIFY(details->isVisible());
        QCOMPARE(details->windowTitle(), QStringLiteral("Dive details"));
        DetailsModel *model = details->model();
        QCOMPARE(model->rowCount(), 3);

        const auto numbers = [&] {
            QStringList n;
            for (const DetailsTable::Row &row : model->rows())
                n << row.texts[DetailsTable::colNumber];
            return n;
        };
        QHeaderView *header = details->listView()->horizontalHeader();
        const auto clickHeader = [&](int column) {
            QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                              QPoint(header->sectionViewportPosition(column) + 5, header->height() / 2));
        };
        clickHeader(DetailsTable::colDepth);
        QCOMPARE(numbers(), QStringList({QStringLiteral("2"), QStringLiteral("1"), QStringLiteral("3")}));
        clickHeader(DetailsTable::colDepth);
        QCOMPARE(numbers(), QStringList({QStringLiteral("3"), QStringLiteral("1"), QStringLiteral("2")}));
        clickHeader(DetailsTable::colDate);
        QCOMPARE(numbers(), QStringList({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}));

        MessageBox::setNextAnswer(QMessageBox::Ok);
        QTest::mouseClick(button(*details, "ButtonTotals"), Qt::LeftButton);
        QCOMPARE(MessageBox::lastText(),
                 QStringLiteral("Dive time summary|Total dives:  3\r\nTotal time:  1h:46min"));

        const QString txt = m_home->path() + QStringLiteral("/dives.txt");
        TFDetails::setNextFileName(txt, DetailsTable::ExportKind::Tab);
        QTest::mouseClick(button(*details, "ButtonExport"), Qt::LeftButton);
        QFile file(txt);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QList<QByteArray> exported = file.readAll().split('\n');
        QCOMPARE(exported.size(), 5);
        QVERIFY(exported[0].startsWith("Serial #\t#\tDate\t"));
        QVERIFY(exported[1].startsWith("12345\t1\t"));
        QVERIFY(exported[3].endsWith("\t\r"));

        // A double-click views the dive of the row.
        const QModelIndex second = model->index(1, 3);
        QWidget *viewport = details->listView()->viewport();
        const QPoint at = details->listView()->visualRect(second).center();
        QTest::mouseClick(viewport, Qt::LeftButton, {}, at);
        QTest::mouseDClick(viewport, Qt::LeftButton, {}, at);
        QCOMPARE(m_opened.size(), 1);
        QCOMPARE(m_opened[0].Tag, 2);
    }

    void saveAllDataOnAnEmptyTableShowsNoDialog()
    {
        TFDLManager window({});
        TFDetails *details = window.detailsWindow();
        details->showDetails(); // an empty cache
        QVERIFY(details->isVisible());
        QCOMPARE(details->model()->rowCount(), 0);
        // A dialog would run inside the click: any that shows is seen and closed before it returns.
        DialogWatch watch;
        QTest::mouseClick(button(*details, "ButtonExport"), Qt::LeftButton);
        QCOMPARE(watch.shown, 0);
        QVERIFY(QDir(m_home->folders().exportFolder).entryList(QDir::Files).isEmpty());
        details->close();
    }

    void theSaveDialogsFilterDecidesSuffixAndSeparator()
    {
        dives({"00012345_001_05-Jan-2015"});
        AddSummaryRecord(summary("00012345_001_05-Jan-2015", 1, 600, 10.5f));
        QVERIFY(SaveSummaryCache());
        TFDLManager window({});
        openDiveLogs(window);
        QTest::mouseClick(button(window, "ButtonDetails"), Qt::LeftButton);
        TFDetails *details = window.detailsWindow();
        QVERIFY(details->isVisible());

        const QString folder = m_home->path() + QStringLiteral("/out");
        QVERIFY(QDir().mkpath(folder));
        struct Case
        {
            int filter; // position in the filter list
            const char *typed;
            const char *saved;
            char separator;
        };
        const QLocale locale;
        const char listSeparator = locale.decimalPoint() == QStringLiteral(",") ? ';' : ',';
        for (const Case &c : {Case{1, "dives", "dives.txt", '\t'}, Case{0, "more", "more.csv", listSeparator},
                              Case{1, "typed.dat", "typed.dat", '\t'}}) {
            // Answer the real dialog as a user does: pick the filter, type the name, press Enter.
            QTimer::singleShot(0, details, [&] {
                auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
                auto *types =
                    dialog ? dialog->findChild<QComboBox *>(QStringLiteral("fileTypeCombo")) : nullptr;
                auto *name =
                    dialog ? dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")) : nullptr;
                if (!types || !name) {
                    if (QWidget *modal = QApplication::activeModalWidget())
                        modal->close();
                    return;
                }
                QTest::keyClick(types, c.filter == 1 ? Qt::Key_Down : Qt::Key_Up);
                dialog->setDirectory(folder);
                name->setText(QString::fromLatin1(c.typed));
                QTest::keyClick(name, Qt::Key_Return);
            });
            QTest::mouseClick(button(*details, "ButtonExport"), Qt::LeftButton);
            const QByteArray saved = TestFiles::read(folder + u'/' + QString::fromLatin1(c.saved));
            QVERIFY2(saved.startsWith(QByteArray("Serial #") + c.separator + '#' + c.separator), c.saved);
        }
        QCOMPARE(QDir(folder).entryList(QDir::Files).size(), 3);
        details->close();
    }

    void detailsBuildFromRealDiveFiles()
    {
        const QString folder = m_home->folders().storeFolder;
        QVERIFY(!X1LogBuilder()
                     .identity("4711-2.13")
                     .diveNumber(3)
                     .start(QDateTime(QDate(2024, 3, 12), QTime(10, 15), Qt::UTC))
                     .durationSeconds(45 * 60 + 30)
                     .decoModel(4)
                     .gradientFactors(30, 85)
                     .gasTable({{.n2 = 79, .tableIndex = 0}, {.n2 = 44, .he = 35, .tableIndex = 1}})
                     .sample({.depthCm = 800})
                     .sample({.depthCm = 3012, .temp = 180, .gasSlot = 1})
                     .sample({.depthCm = 300})
                     .diveFile()
                     .writeTo(folder)
                     .isEmpty());
        // Gauge mode: a TDC-3 log without a gas table.
        QVERIFY(!TdcLogBuilder()
                     .serial(QStringLiteral("1803-0022"))
                     .diveNumber(5)
                     .gasKind(0)
                     .start(QDateTime(QDate(2024, 3, 14), QTime(8, 5), Qt::UTC))
                     .durationSeconds(32 * 60)
                     .sample({.temp = 150, .depthCm = 0})
                     .sample({.depthCm = 600})
                     .sample({.temp = 140, .depthCm = 1875})
                     .sample({.depthCm = 400})
                     .diveFile()
                     .writeTo(folder)
                     .isEmpty());
        // A log the loader refuses: listed, but without a row.
        X1LogBuilder defective = X1LogBuilder().identity("4711-2.13").diveNumber(4).gas({.n2 = 79});
        defective.sample({.depthCm = 500}).storedSampleCount(9);
        QVERIFY(!defective.diveFile().date(QDate(2024, 3, 13)).writeTo(folder).isEmpty());

        TFDLManager window({});
        installOpener(window);
        openDiveLogs(window);
        QCOMPARE(window.diveLogs()->listBox()->count(), 3);
        QVERIFY(!SummaryFileExists());

        // The first click starts the build; the box says so unless the build was done at once.
        MessageBox::setNextAnswer(QMessageBox::Ok);
        QTest::mouseClick(button(window, "ButtonDetails"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!SummaryBuildRunning(), 30000);
        QTRY_VERIFY(!window.RebuildDetailsReqd);
        QCOMPARE(QFile(SummaryFilePath()).size(), 768);
        TFDetails *details = window.detailsWindow();
        if (!details->isVisible()) {
            QVERIFY(MessageBox::lastText().startsWith(QStringLiteral("Data base rebuilding|")));
            QTest::mouseClick(button(window, "ButtonDetails"), Qt::LeftButton);
        }
        QVERIFY(details->isVisible());

        DetailsModel *model = details->model();
        QCOMPARE(model->rowCount(), 2);
        const QStringList x1 = model->rows()[0].texts;
        QCOMPARE(x1[DetailsTable::colSerial], QStringLiteral("4711"));
        QCOMPARE(x1[DetailsTable::colDepth], QLocale().toString(30.12, 'f', 2));
        QCOMPARE(x1[DetailsTable::colDiveTime], QStringLiteral("00:45:30"));
        QCOMPARE(x1[DetailsTable::colModel], QStringLiteral("ZHL-GF"));
        QCOMPARE(x1[DetailsTable::colCons], QStringLiteral("30/85"));
        QCOMPARE(x1[DetailsTable::colCircuit], QStringLiteral("OC"));
        QCOMPARE(x1[DetailsTable::colFHe], QStringLiteral("35"));
        const QStringList gauge = model->rows()[1].texts;
        QCOMPARE(gauge[DetailsTable::colSerial], QStringLiteral("1803-0022: TDC-3"));
        QCOMPARE(gauge[DetailsTable::colNumber], QStringLiteral("5"));
        QCOMPARE(gauge[DetailsTable::colTime], QStringLiteral("08:05:00"));
        QCOMPARE(gauge[DetailsTable::colModel], QStringLiteral("Gauge mode"));
        QCOMPARE(gauge[DetailsTable::colCircuit], QStringLiteral("none"));
        QCOMPARE(gauge[DetailsTable::colFO2], QStringLiteral("-"));
        QCOMPARE(gauge[DetailsTable::colCNS], QStringLiteral("-"));
        // What the table shows is what the model holds.
        QCOMPARE(model->data(model->index(1, DetailsTable::colModel), Qt::DisplayRole).toString(),
                 QStringLiteral("Gauge mode"));

        // Sorting by serial with a TDC-3 serial among them: no error, the TDC-3 dive last.
        QHeaderView *header = details->listView()->horizontalHeader();
        QTest::mouseClick(
            header->viewport(), Qt::LeftButton, {},
            QPoint(header->sectionViewportPosition(DetailsTable::colSerial) + 5, header->height() / 2));
        QCOMPARE(model->rows()[1].texts[DetailsTable::colSerial], QStringLiteral("1803-0022: TDC-3"));
        QTest::mouseClick(
            header->viewport(), Qt::LeftButton, {},
            QPoint(header->sectionViewportPosition(DetailsTable::colSerial) + 5, header->height() / 2));
        QCOMPARE(model->rows()[0].texts[DetailsTable::colSerial], QStringLiteral("1803-0022: TDC-3"));
    }

    // Real dive files and the program's own dive windows.
    QStringList realDives(int count)
    {
        QStringList paths;
        for (int n = 1; n <= count; ++n) {
            X1LogBuilder log;
            log.gas({.n2 = 79}).diveNumber(n);
            for (int i = 0; i < 120; ++i)
                log.sample({.depthCm = 10 * n * std::min(i, 119 - i)});
            paths << log.diveFile()
                         .serial(QStringLiteral("00012345"))
                         .diveNumber(n)
                         .date(QDate(2024, 3, n))
                         .writeTo(m_home->folders().storeFolder);
        }
        return paths;
    }

    // Views the first listed dive; the one dive window that opens, or null.
    TFDive *viewFirstDive(TFDLManager &window)
    {
        select(window.diveLogs()->listBox(), {0});
        window.diveLogs()->ButtonViewClick();
        return diveWindows().size() == 1 ? diveWindows().first() : nullptr;
    }

    // Notes typed as a user does: the memo takes focus first.
    void typeNotes(TFDive &dive, const QString &text)
    {
        QFocusEvent focusIn(QEvent::FocusIn);
        QCoreApplication::sendEvent(dive.memo(), &focusIn);
        dive.memo()->setPlainText(text);
    }

    void diveWindowsStepThroughTheListAndWrap()
    {
        const QStringList paths = realDives(3);
        TFDLManager window({});
        openDiveLogs(window);
        DiveLogsTab *tab = window.diveLogs();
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
        QTRY_VERIFY(third.isNull());
        QCOMPARE(diveWindows().size(), 1);
        QPointer<TFDive> first = diveWindows().first();
        QCOMPARE(first->DiveFile, paths[0]);
        QCOMPARE(first->geometry(), placed);
        QCOMPARE(tab->selectedLines(), QList<int>({0}));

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
        window.markDetailsTable(true);
        TFDive *dive = viewFirstDive(window);
        QVERIFY(dive);
        typeNotes(*dive, QStringLiteral("Night dive"));
        dive->close();
        QTRY_VERIFY(window.RebuildDetailsReqd);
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
        QCOMPARE(QByteArray(loaded.dive.Info.Description.data()), QByteArray("Wreck"));
        QVERIFY(Settings::openForReading()->readBool(QStringLiteral("RebuildDetailsReqd"), false));
    }

    void commandLineDiveOpensADiveWindow()
    {
        const QStringList paths = realDives(2);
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
        installOpener(window);
        window.show();
        QTRY_COMPARE(m_opened.size(), 1);
        QCOMPARE(m_opened[0].Caption, QStringLiteral("Dive 2"));
        QCOMPARE(window.pageControl()->currentIndex(), int(TFDLManager::tabView));
    }
};

QTEST_MAIN(DiveLogsTabTest)
#include "DiveLogsTabTest.moc"
