/*
 * Drives the dive details window through the main window the way a user does: it seeds dive files
 * and summaries in the fixture's home, clicks buttons, headers and rows, and checks the table,
 * message boxes and exported files. MessageBox::setNextAnswer is set before each click that may
 * raise a box, so the box returns without blocking, and MessageBox::lastText holds title and text
 * joined by '|'. init and cleanup set up and tear down the fixture's home around every test. The
 * cases cover a cache build in progress, a build quick enough to need no box, sorting, totals,
 * export, save dialog filters and rows built from written dive logs.
 */
#include "DiveLogsFixture.h"

namespace {

// Counts the dialogs that show while it lives and closes each one, so a modal run returns.
class DialogWatch : public QObject
{
public:
    // Filtering on the application sees the Show event of any widget, including dialogs created
    // inside a blocking click; Qt drops the filter when this object is destroyed, so it watches
    // only for its own scope.
    DialogWatch() { qApp->installEventFilter(this); }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show)
            if (auto *dialog = qobject_cast<QDialog *>(watched)) {
                ++shown;
                // Queued with a zero timeout and the dialog as context, the reject runs once the
                // dialog's exec loop handles events, so the modal call returns.
                QTimer::singleShot(0, dialog, &QDialog::reject);
            }
        // Returning false lets the Show event reach the dialog as usual.
        return false;
    }
    int shown = 0;
};

} // namespace

class TFDetailsTest : public QObject, public DiveLogsFixture
{
    Q_OBJECT

private Q_SLOTS:
    void init() { setUpHome(); }
    void cleanup() { tearDownHome(); }

    void detailsWaitWhileTheCacheRebuilds()
    {
        dives({"00012345_001_05-Jan-2015"});
        TFDLManager window({});
        openDiveLogs(window);
        // Holds the build worker back until the end of the test, so the cache is still building
        // when the button is clicked.
        std::atomic<bool> release{false};
        // The callback blocks on each file it gets until release is set, then returns an empty
        // optional, so it yields no record.
        QVERIFY(window.summaryCache()->startBuild(nullptr, {}, [&](const QString &) {
            while (!release.load())
                QThread::msleep(5);
            return std::optional<DiveSummaryRecord>();
        }));
        MessageBox::setNextAnswer(QMessageBox::Ok);
        QTest::mouseClick(button(window, "ButtonDetails"), Qt::LeftButton);
        QCOMPARE(MessageBox::lastText(), QStringLiteral("Data base rebuilding|The data base is currently "
                                                        "rebuilding.  Try again in a few seconds."));
        // The box comes instead of the table: the details window stays hidden while the build
        // runs.
        QVERIFY(!window.detailsWindow()->isVisible());
        // Releasing lets the blocked callback return so the build can end.
        release.store(true);
    }

    void detailsWaitForAQuickBuildWithoutTheBox()
    {
        realDives(3);
        TFDLManager window({});
        openDiveLogs(window);
        // No cache file exists yet, so the click has to build one first.
        QVERIFY(!window.summaryCache()->records().fileExists());
        MessageBox::setNextAnswer(QMessageBox::Ok); // were a box to come, it would not block
        QTest::mouseClick(button(window, "ButtonDetails"), Qt::LeftButton);
        // No box came between: the table is there at once, built from the new cache.
        QVERIFY(window.detailsWindow()->isVisible());
        QCOMPARE(window.detailsWindow()->model()->rowCount(), 3);
        // No busy cursor is left over from the build.
        QVERIFY(!QApplication::overrideCursor());
        window.detailsWindow()->close();
    }

    void detailsTableSortsTotalsAndExports()
    {
        dives({"00012345_001_05-Jan-2015", "00012345_002_06-Jan-2015", "00012345_003_07-Jan-2015"});
        // Dive times of 3940, 1800 and 600 seconds and depths of 30.5, 12.25 and 45.0 feed the
        // sort and totals checks below.
        QVERIFY(saveSummaries({summary("00012345_001_05-Jan-2015", 1, 3940, 30.5f),
                               summary("00012345_002_06-Jan-2015", 2, 1800, 12.25f),
                               summary("00012345_003_07-Jan-2015", 3, 600, 45.0f)}));
        TFDLManager window({});
        // Lets the double-click at the end be checked through m_opened.
        installOpener(window);
        openDiveLogs(window);
        // Ctrl+D on the dive list opens the details window without a button click.
        QTest::keyClick(window.diveLogs()->listBox(), Qt::Key_D, Qt::ControlModifier);
        TFDetails *details = window.detailsWindow();
        QVERIFY(details->isVisible());
        QCOMPARE(details->windowTitle(), QStringLiteral("Dive details"));
        DetailsModel *model = details->model();
        QCOMPARE(model->rowCount(), 3);

        // Reads the colNumber text of the model rows in their current order, so a sort shows as a
        // new sequence.
        const auto numbers = [&] {
            QStringList n;
            for (const DetailsTable::Row &row : model->rows())
                n << row.texts[DetailsTable::colNumber];
            return n;
        };
        QHeaderView *header = details->listView()->horizontalHeader();
        // Clicks 5 pixels into the section of the given column, halfway down the header.
        const auto clickHeader = [&](int column) {
            QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                              QPoint(header->sectionViewportPosition(column) + 5, header->height() / 2));
        };
        // Ascending by depth: 12.25 (dive 2), 30.5 (dive 1), 45.0 (dive 3); a second click on the
        // same section reverses this.
        clickHeader(DetailsTable::colDepth);
        QCOMPARE(numbers(), QStringList({QStringLiteral("2"), QStringLiteral("1"), QStringLiteral("3")}));
        clickHeader(DetailsTable::colDepth);
        QCOMPARE(numbers(), QStringList({QStringLiteral("3"), QStringLiteral("1"), QStringLiteral("2")}));
        // Dates run from 05 to 07 January, giving 1, 2, 3.
        clickHeader(DetailsTable::colDate);
        QCOMPARE(numbers(), QStringList({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}));

        MessageBox::setNextAnswer(QMessageBox::Ok);
        QTest::mouseClick(button(*details, "ButtonTotals"), Qt::LeftButton);
        // 3940 + 1800 + 600 = 6340 s, which is 105 min 40 s and shows as 1h:46min.
        QCOMPARE(MessageBox::lastText(),
                 QStringLiteral("Dive time summary|Total dives:  3\r\nTotal time:  1h:46min"));

        const QString txt = m_home->path() + QStringLiteral("/dives.txt");
        // Presets the name and kind for the next export, so no save dialog comes up.
        TFDetails::setNextFileName(txt, DetailsTable::ExportKind::Tab);
        QTest::mouseClick(button(*details, "ButtonExport"), Qt::LeftButton);
        QFile file(txt);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QList<QByteArray> exported = file.readAll().split('\n');
        // Header, three dive rows and the empty piece after the final newline make five parts;
        // lines end in CR LF, so a split part keeps its CR, as the check on the third row shows.
        QCOMPARE(exported.size(), 5);
        QVERIFY(exported[0].startsWith("Serial #\t#\tDate\t"));
        QVERIFY(exported[1].startsWith("12345\t1\t"));
        // The third row's last field is empty, so the line ends with a tab before the CR.
        QVERIFY(exported[3].endsWith("\t\r"));

        // A double-click views the dive of the row.
        const QModelIndex second = model->index(1, 3);
        QWidget *viewport = details->listView()->viewport();
        const QPoint at = details->listView()->visualRect(second).center();
        // The single click selects the row first; after the date sort, row 1 is dive 2, so the one
        // dive opened carries Tag 2.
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
        // An empty table raises no dialog and writes no file into the export folder.
        QCOMPARE(watch.shown, 0);
        QVERIFY(QDir(m_home->folders().exportFolder).entryList(QDir::Files).isEmpty());
        details->close();
    }

    void theSaveDialogsFilterDecidesSuffixAndSeparator()
    {
        dives({"00012345_001_05-Jan-2015"});
        QVERIFY(saveSummaries({summary("00012345_001_05-Jan-2015", 1, 600, 10.5f)}));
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
        // CSV uses ';' where the locale writes ',' as its decimal point, and ',' otherwise.
        const char listSeparator = locale.decimalPoint() == QStringLiteral(",") ? ';' : ',';
        // Filter 1 saves tab-separated text with .txt added, filter 0 saves CSV with .csv added,
        // and a name typed with a suffix keeps it.
        for (const Case &c : {Case{1, "dives", "dives.txt", '\t'}, Case{0, "more", "more.csv", listSeparator},
                              Case{1, "typed.dat", "typed.dat", '\t'}}) {
            // Answer the real dialog as a user does: pick the filter, type the name, press Enter.
            QTimer::singleShot(0, details, [&] {
                // The timer fires inside the modal exec of the save dialog that the click below
                // starts, so c still refers to the current case.
                auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
                auto *types =
                    dialog ? dialog->findChild<QComboBox *>(QStringLiteral("fileTypeCombo")) : nullptr;
                auto *name =
                    dialog ? dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")) : nullptr;
                // Without Qt's own file dialog widgets, as with a native dialog, the modal is
                // closed so the click returns.
                if (!types || !name) {
                    if (QWidget *modal = QApplication::activeModalWidget())
                        modal->close();
                    return;
                }
                // Down moves the filter combo to its next entry, Up to its previous one.
                QTest::keyClick(types, c.filter == 1 ? Qt::Key_Down : Qt::Key_Up);
                dialog->setDirectory(folder);
                name->setText(QString::fromLatin1(c.typed));
                QTest::keyClick(name, Qt::Key_Return);
            });
            QTest::mouseClick(button(*details, "ButtonExport"), Qt::LeftButton);
            const QByteArray saved = TestFiles::read(folder + u'/' + QString::fromLatin1(c.saved));
            // The header begins with 'Serial #' and '#', each followed by the separator; the saved
            // name goes into the failure message.
            QVERIFY2(saved.startsWith(QByteArray("Serial #") + c.separator + '#' + c.separator), c.saved);
        }
        // Exactly one file per case: no case wrote under a second name.
        QCOMPARE(QDir(folder).entryList(QDir::Files).size(), 3);
        details->close();
    }

    void detailsBuildFromRealDiveFiles()
    {
        const QString folder = m_home->folders().storeFolder;
        // Each log is written into the store folder, and the test stops if writeTo gives back an
        // empty result.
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
        // The recorded sample count of 9 disagrees with the single sample added.
        defective.sample({.depthCm = 500}).storedSampleCount(9);
        QVERIFY(!defective.diveFile().date(QDate(2024, 3, 13)).writeTo(folder).isEmpty());

        TFDLManager window({});
        installOpener(window);
        openDiveLogs(window);
        // All three files are listed, the defective one included.
        QCOMPARE(window.diveLogs()->listBox()->count(), 3);
        QVERIFY(!window.summaryCache()->records().fileExists());

        // The first click starts the build; the box says so unless the build was done at once.
        MessageBox::setNextAnswer(QMessageBox::Ok);
        QTest::mouseClick(button(window, "ButtonDetails"), Qt::LeftButton);
        // Waits up to 30 s for the build to end, then until the cache is no longer stale.
        QTRY_VERIFY_WITH_TIMEOUT(!window.summaryCache()->building(), 30000);
        QTRY_VERIFY(!window.summaryCache()->stale());
        QCOMPARE(QFile(window.summaryCache()->records().filePath()).size(), 768);
        TFDetails *details = window.detailsWindow();
        // A hidden window means the box came instead, so a second click opens the table from the
        // finished cache.
        if (!details->isVisible()) {
            QVERIFY(MessageBox::lastText().startsWith(QStringLiteral("Data base rebuilding|")));
            QTest::mouseClick(button(window, "ButtonDetails"), Qt::LeftButton);
        }
        QVERIFY(details->isVisible());

        DetailsModel *model = details->model();
        // Two rows: the defective log yields none.
        QCOMPARE(model->rowCount(), 2);
        const QStringList x1 = model->rows()[0].texts;
        QCOMPARE(x1[DetailsTable::colSerial], QStringLiteral("4711"));
        // 3012 cm is 30.12 m, formatted with two decimals in the current locale.
        QCOMPARE(x1[DetailsTable::colDepth], QLocale().toString(30.12, 'f', 2));
        // 45 * 60 + 30 = 2730 s shows as 00:45:30.
        QCOMPARE(x1[DetailsTable::colDiveTime], QStringLiteral("00:45:30"));
        QCOMPARE(x1[DetailsTable::colModel], QStringLiteral("ZHL-GF"));
        // The gradient factors 30 and 85 show as 30/85.
        QCOMPARE(x1[DetailsTable::colCons], QStringLiteral("30/85"));
        QCOMPARE(x1[DetailsTable::colCircuit], QStringLiteral("OC"));
        // The helium comes from the gas table entry with he = 35.
        QCOMPARE(x1[DetailsTable::colFHe], QStringLiteral("35"));
        const QStringList gauge = model->rows()[1].texts;
        // The TDC-3 serial keeps its full form with the model added, while the X1 identity
        // 4711-2.13 shows as 4711.
        QCOMPARE(gauge[DetailsTable::colSerial], QStringLiteral("1803-0022: TDC-3"));
        QCOMPARE(gauge[DetailsTable::colNumber], QStringLiteral("5"));
        QCOMPARE(gauge[DetailsTable::colTime], QStringLiteral("08:05:00"));
        QCOMPARE(gauge[DetailsTable::colModel], QStringLiteral("Gauge mode"));
        QCOMPARE(gauge[DetailsTable::colCircuit], QStringLiteral("none"));
        // Without a gas table, the oxygen and CNS columns show '-'.
        QCOMPARE(gauge[DetailsTable::colFO2], QStringLiteral("-"));
        QCOMPARE(gauge[DetailsTable::colCNS], QStringLiteral("-"));
        // What the table shows is what the model holds.
        QCOMPARE(model->data(model->index(1, DetailsTable::colModel), Qt::DisplayRole).toString(),
                 QStringLiteral("Gauge mode"));

        // Sorting by serial with a TDC-3 serial among them: no error, the TDC-3 dive last.
        QHeaderView *header = details->listView()->horizontalHeader();
        // The first click sorts by serial and leaves the TDC-3 row second.
        QTest::mouseClick(
            header->viewport(), Qt::LeftButton, {},
            QPoint(header->sectionViewportPosition(DetailsTable::colSerial) + 5, header->height() / 2));
        QCOMPARE(model->rows()[1].texts[DetailsTable::colSerial], QStringLiteral("1803-0022: TDC-3"));
        // The second click reverses the order and brings the TDC-3 row first.
        QTest::mouseClick(
            header->viewport(), Qt::LeftButton, {},
            QPoint(header->sectionViewportPosition(DetailsTable::colSerial) + 5, header->height() / 2));
        QCOMPARE(model->rows()[0].texts[DetailsTable::colSerial], QStringLiteral("1803-0022: TDC-3"));
    }
};

QTEST_MAIN(TFDetailsTest)
#include "TFDetailsTest.moc"
