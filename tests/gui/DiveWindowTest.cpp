/*
 * Tests the dive window and its dialogs. Each test builds an X1 log in a fresh TestHome, writes it
 * to the store and opens a TFDive on a FakeHost that records the calls the window makes back to
 * the main window. Helpers find graph points from the same layout the window paints with, fill in
 * or close modal dialogs from timers, and enter the memo through a focus event. The checks cover
 * grid texts, memo storage between header and side file, zoom and panning, the information box,
 * bookmarks, the gas panel, saved images and dialog placement. Many of them compare store files
 * byte for byte before and after.
 */
#include "AtomicFile.h"
#include "Bookmarks.h"
#include "DiveBookmarkTool.h"
#include "DiveFileBuilder.h"
#include "DiveImageTool.h"
#include "DiveInfoBox.h"
#include "DiveLoader.h"
#include "DiveWindowHost.h"
#include "FastDrawing.h"
#include "GasConsumption.h"
#include "GraphLayout.h"
#include "InfoBox.h"
#include "MessageBox.h"
#include "PanelMix.h"
#include "Rounding.h"
#include "ScreenPlace.h"
#include "TFDive.h"
#include "TFProp.h"
#include "TFSetSAC.h"
#include "TestFiles.h"
#include "TestHome.h"
#include "X1LogBuilder.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPdfWriter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPrinter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <memory>

namespace {

// Counts or stores each call the window makes to its host; its getters return public fields that
// the tests set and read.
class FakeHost : public DiveWindowHost
{
public:
    void NextBack(int direction, TFDive *) override { lastDirection = direction; }
    void ExportGraphData(int, TFDive *) override { ++exports; }
    bool longTime() const override { return longTimeOn; }
    void setLongTime(bool on) override { longTimeOn = on; }
    bool gasMixesVisible() const override { return gasVisible; }
    void setGasMixesVisible(bool on) override { gasVisible = on; }
    QStringList &customColors() override { return colors; }
    QString &exportFolder() override { return folder; }
    void diveDetailsChanged() override { ++detailsChanged; }
    QRect mainWindowGeometry() const override { return {0, 0, 800, 600}; }

    int lastDirection = 0;
    bool longTimeOn = false;
    QStringList colors;
    QString folder;
    int detailsChanged = 0;
    int exports = 0;
    bool gasVisible = false;
};

// Air: 79% nitrogen, which the gas panel shows as 21% oxygen.
const LogGas kAir{.n2 = 79};

// A short X1 dive to 12 m, one sample a second.
X1LogBuilder shortDive()
{
    X1LogBuilder log;
    log.gas(kAir);
    for (int i = 0; i < 240; ++i)
        log.sample({.depthCm = 1200 * std::min(i, 239 - i) / 120});
    return log;
}

QString headerDescription(const QString &path)
{
    DiveLoadResult loaded;
    if (!LoadDiveRecord(path, loaded))
        return QStringLiteral("<not loaded>");
    const auto &d = loaded.dive.Info.Description;
    // Description is a fixed char array, so the text ends at the first NUL, or at the array's end
    // if there is none.
    return QString::fromLatin1(d.data(), qsizetype(std::find(d.begin(), d.end(), '\0') - d.begin()));
}

void enterMemo(TFDive &dive)
{
    // Sending FocusIn straight to the memo makes it act as entered without the window having to be
    // active.
    QFocusEvent focusIn(QEvent::FocusIn, Qt::MouseFocusReason);
    QCoreApplication::sendEvent(dive.memo(), &focusIn);
}

// A loaded dive window that stays an object of the test after closing.
std::unique_ptr<TFDive> openDive(FakeHost &host, const QString &file)
{
    auto dive = std::make_unique<TFDive>(&host);
    // Closing must not delete the window, because the unique_ptr owns it. After a failed load, the
    // function returns null and the pointer deletes the window.
    dive->setAttribute(Qt::WA_DeleteOnClose, false);
    dive->DiveFile = file;
    if (!dive->LoadDiveFile())
        return nullptr;
    return dive;
}

TTankSize twelveLitre()
{
    TTankSize tank;
    tank.Name = QStringLiteral("12l");
    tank.Size = 12;
    tank.FillPress = 232;
    // Params tells GasConsumption which units Size, FillPress and the SAC are in.
    tank.Params = GasConsumption::tpSizeLiter | GasConsumption::tpFillBar | GasConsumption::tpSacLiter;
    return tank;
}

// Ten minutes on air, then ten on 50% nitrox, at 20 m.
X1LogBuilder twoMixDive()
{
    X1LogBuilder log;
    // Gas kind 1 with a table of two mixes; the samples choose between them with gasSlot.
    log.gasKind(1).gasTable({{.n2 = 79}, {.n2 = 50, .tableIndex = 1}});
    for (int i = 0; i < 1200; ++i)
        log.sample({.depthCm = std::min({2000, i * 20, (1199 - i) * 20}), .gasSlot = i < 600 ? 0 : 1});
    return log;
}

// A loaded dive window on the screen.
std::unique_ptr<TFDive> showDive(FakeHost &host, const QString &file)
{
    auto dive = openDive(host, file);
    if (dive) {
        dive->show();
        // Returns null if the window is never exposed, so the caller's QVERIFY fails instead of
        // clicking a window that is not shown.
        if (!QTest::qWaitForWindowExposed(dive.get()))
            return nullptr;
    }
    return dive;
}

QPoint graphPoint(TFDive &dive, int sample)
{
    // Uses the layout computation that painting uses, on the paint box's current size, so the
    // point follows the zoom; y lies midway between Gt and Gb.
    const GraphLayout g = computeGraphLayout(dive.graphInput(), dive.paintBox()->size());
    return QPoint(g.x(sample), (g.Gt + g.Gb) / 2);
}

// Closes the modal dialog that the next action opens.
void closeNextDialog()
{
    // The single shot runs inside the modal dialog's own event loop; if no modal is up after 50
    // ms, it does nothing.
    QTimer::singleShot(50, [] {
        if (QWidget *modal = QApplication::activeModalWidget())
            modal->close();
    });
}

// Draws labels of a point-sized font, as the graph draws the sensor cells' labels, either once each or
// through copies.
class LabelWidget : public QWidget
{
public:
    explicit LabelWidget(bool repeated) : m_repeated(repeated)
    {
        QFont big = font();
        big.setPointSize(11);
        setFont(big);
        resize(300, 200);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        // Opaque mode paints a background behind each text, so the grab also compares the boxes
        // behind the labels.
        p.setBackgroundMode(Qt::OpaqueMode);
        p.setBackground(QColor(255, 255, 230));
        std::vector<QPoint> places;
        for (int i = 0; i < 60; ++i)
            places.emplace_back(40 + i * 4, 40 + (i * 7) % 150);
        const auto label = [](QPainter &painter, QPoint at) {
            painter.drawLine(at.x() - 25, at.y() - 25, at.x(), at.y());
            // Each label is a diagonal line ending at its place, plus a "3" drawn 30 px left of
            // and 18 px above that place.
            painter.drawText(at - QPoint(30, 18), QStringLiteral("3"));
        };
        if (m_repeated) {
            // drawRepeated gets the painter, the places and the label lambda, and must produce the
            // same pixels as the plain loop.
            drawRepeated(p, places, label);
        } else {
            for (const QPoint &at : places)
                label(p, at);
        }
    }

private:
    bool m_repeated;
};

} // namespace

class DiveWindowTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void checkingWaterTempClearsTheInspiredGases()
    {
        TDrawLayerDetailsArray layers = defaultLayers();
        QStringList colors;
        TFProp prop(layers, &colors);
        // The three inspired-gas layers are checked first, then water temperature; checking water
        // temperature unchecks all three.
        for (int gas : {glInspiredO2, glInspiredN2, glInspiredHe})
            prop.checkBox(gas)->setChecked(true);
        prop.checkBox(glWaterTemp)->setChecked(true);
        for (int gas : {glInspiredO2, glInspiredN2, glInspiredHe})
            QVERIFY(!prop.DrawLayerDetails[gas].Selected);
        QVERIFY(prop.DrawLayerDetails[glWaterTemp].Selected);
        // Checking PO2 cells in turn clears water temperature, and the changes set Modified.
        prop.checkBox(glPO2Cells)->setChecked(true);
        QVERIFY(!prop.DrawLayerDetails[glWaterTemp].Selected);
        QVERIFY(prop.Modified);
    }

    void colourButtonKeepsCustomColours()
    {
        QStringList colors;
        TFProp prop(defaultLayers(), &colors);
        // The click should take this colour, which is stored with blue first: 0x1E, 0x14, 0x0A are
        // 30, 20, 10.
        TFProp::setNextColor(QColor(10, 20, 30));
        const auto buttons = prop.findChildren<QToolButton *>();
        // There are kLayerCount buttons in child order, and the test indexes them by layer.
        QCOMPARE(buttons.size(), kLayerCount);
        buttons[glBookmark]->click();
        QCOMPARE(prop.DrawLayerDetails[glBookmark].Color, 0x1E140Au);
        // The custom colour list ends with 16 entries, each of the form ColorA=...
        QCOMPARE(colors.size(), 16);
        QVERIFY(colors[0].startsWith(QStringLiteral("ColorA=")));
    }

    void unreadableDiveReportsTheLoadErrorAndLeavesTheFile()
    {
        TestHome home;
        const QString file = home.storeFile(QStringLiteral("00000001_001_2024-01-01.nrdive"));
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // 400 bytes that do not form a dive record.
        f.write(QByteArray(400, 'z'));
        f.close();
        FakeHost host;
        MessageBox::Capture boxes;
        // A QPointer is used because the failed load makes the window delete itself.
        QPointer<TFDive> dive = new TFDive(&host);
        dive->DiveFile = file;
        QVERIFY(!dive->LoadDiveFile());
        QVERIFY(!boxes.texts().isEmpty());
        QVERIFY(boxes.texts().last().startsWith(
            QStringLiteral("Cannot access a dive data file from the drive.|")));
        QTRY_VERIFY(dive.isNull()); // the window released itself
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray(400, 'z'));
        // A load that failed reports no details change.
        QCOMPARE(host.detailsChanged, 0);
    }

    void zoomClampsToSixLevels()
    {
        TestHome home;
        FakeHost host;
        TFDive dive(&host);
        dive.setAttribute(Qt::WA_DeleteOnClose, false);
        dive.show();
        // Out-of-range zoom levels are clamped into 0..6.
        dive.setZoom(9);
        QCOMPARE(dive.zoom(), 6);
        dive.setZoom(-1);
        QCOMPARE(dive.zoom(), 0);
    }

    void summaryGridOfLoadedDives()
    {
        TestHome home;
        FakeHost host;
        struct Case
        {
            X1LogBuilder log;
            int column, row;
            const char *text;
        };
        // Each case writes its own dive and reads one grid cell. Surface intervals up to 120 min
        // read in minutes, from 121 min in hours and minutes, and from 4320 min (three days) in
        // days and hours, so 4319 min reads 71h 59m. A CNS of 255 reads as 255+, a battery of 255
        // as E, and gauge mode leaves the cells (1, 2) and (3, 1) empty.
        const std::vector<Case> cases = {
            {shortDive().surfaceIntervalSeconds(120 * 60), 1, 1, "Surf int: 120 min"},
            {shortDive().surfaceIntervalSeconds(121 * 60), 1, 1, "Surf int: 2h 1m"},
            {shortDive().surfaceIntervalSeconds(4319 * 60), 1, 1, "Surf int: 71h 59m"},
            {shortDive().surfaceIntervalSeconds(4320 * 60), 1, 1, "Surf int: 3d 0h"},
            {shortDive().cns(10, 255), 3, 1, "CNS: 10 to 255+ %"},
            {shortDive().battery(255, 80), 1, 2, "Battery: E to 80%"},
            {shortDive().decoModel(0), 3, 0, "Model: Gauge mode"},
            {shortDive().decoModel(0), 1, 2, ""},
            {shortDive().decoModel(0), 3, 1, ""},
            {shortDive().decoModel(4).gradientFactors(30, 85), 3, 0, "Model: ZHL-GF 30/85"},
        };
        for (const Case &c : cases) {
            const QString file = c.log.diveFile().writeTo(home.folders().storeFolder);
            const auto dive = openDive(host, file);
            QVERIFY(dive);
            QCOMPARE(dive->cellText(c.column, c.row), QString::fromLatin1(c.text));
        }
    }

    void eachWindowShowsTheFirmwareOfItsOwnDive()
    {
        TestHome home;
        FakeHost host;
        const QString older =
            shortDive().identity("4711-2.13").diveFile().diveNumber(1).writeTo(home.folders().storeFolder);
        const QString newer =
            shortDive().identity("4711-3.05").diveFile().diveNumber(2).writeTo(home.folders().storeFolder);
        const auto first = openDive(host, older);
        const auto second = openDive(host, newer);
        QVERIFY(first && second);
        // A double click on the grid switches the time format and fills the grid again.
        Q_EMIT first->findChild<QTableWidget *>()->cellDoubleClicked(0, 0);
        // Refilling the grid of the first window must use that window's own dive firmware, not the
        // one opened later. The identity's text after the dash appears followed by -X1.
        QCOMPARE(first->cellText(3, 2), QStringLiteral("firmware v: 2.13-X1"));
        QCOMPARE(second->cellText(3, 2), QStringLiteral("firmware v: 3.05-X1"));
    }

    void memoOf255CharactersStaysInTheHeaderAnd256GoToTheSideFile()
    {
        TestHome home;
        FakeHost host;
        const QString file = shortDive().diveFile().description("old").writeTo(home.folders().storeFolder);
        // The side file shares the dive's name, with .nrdive (7 characters) replaced by .txt.
        const QString side = file.left(file.size() - 7) + QStringLiteral(".txt");

        auto dive = openDive(host, file);
        QVERIFY(dive);
        enterMemo(*dive);
        // 256 characters are more than the header takes, so the header is emptied and the notes go
        // to the side file ending in CRLF. Closing reports one details change.
        dive->memo()->setPlainText(QString(256, u'a'));
        dive->close();
        QCOMPARE(headerDescription(file), QString());
        QCOMPARE(TestFiles::read(side), QByteArray(256, 'a') + "\r\n");
        QCOMPARE(host.detailsChanged, 1);

        // The notes come back from the side file; 255 characters move them into the header.
        dive = openDive(host, file);
        QVERIFY(dive);
        QCOMPARE(dive->memo()->toPlainText(), QString(256, u'a'));
        enterMemo(*dive);
        // 255 characters fit the header, so the side file is removed and a second change is
        // reported.
        dive->memo()->setPlainText(QString(255, u'b'));
        dive->close();
        QCOMPARE(headerDescription(file), QString(255, u'b'));
        QVERIFY(!QFile::exists(side));
        QCOMPARE(host.detailsChanged, 2);
    }

    void notesThatCannotBeReadAreToldAndNeverWrittenOver()
    {
        TestHome home;
        FakeHost host;
        const QString file = shortDive().diveFile().writeTo(home.folders().storeFolder);
        const QString side = file.left(file.size() - 7) + QStringLiteral(".txt");
        QVERIFY(TestFiles::write(side, "old notes\r\n"));
        const QByteArray before = TestFiles::read(file);
        // The side file cannot be read while the window opens and closes.
        TestFiles::UnreadableFile unreadable(side);
        QString error;
        std::unique_ptr<TFDive> dive;
        {
            MessageBox::Capture boxes;
            dive = openDive(host, file);
            // The last box text is kept before Capture ends with its block.
            error = boxes.texts().isEmpty() ? QString() : boxes.texts().last();
        }
        QVERIFY(dive);
        QVERIFY(error.startsWith(QStringLiteral("File error|")));
        QVERIFY(error.contains(QStringLiteral("cannot be read")));
        // A memo whose notes could not be read is disabled, so typing and closing change neither
        // the side file nor the dive file.
        QVERIFY(!dive->memo()->isEnabled());
        enterMemo(*dive);
        dive->memo()->setPlainText(QStringLiteral("new"));
        dive->close();
        QCOMPARE(TestFiles::read(side), QByteArray("old notes\r\n"));
        QCOMPARE(TestFiles::read(file), before);
        QCOMPARE(host.detailsChanged, 0);
    }

    void closingWithoutEnteringTheMemoLeavesTheFiles()
    {
        TestHome home;
        FakeHost host;
        const QString inHeader =
            shortDive().diveFile().diveNumber(1).description("Reef,calm").writeTo(home.folders().storeFolder);
        const QString inSideFile = shortDive().diveFile().diveNumber(2).writeTo(home.folders().storeFolder);
        const QString side = inSideFile.left(inSideFile.size() - 7) + QStringLiteral(".txt");
        QFile f(side);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // 300 characters plus a second line is too long for the header, so these notes live in the
        // side file.
        f.write(QByteArray(300, 'n') + "\r\nsecond line\r\n");
        f.close();
        const QByteArray sideBefore = TestFiles::read(side);

        for (const QString &file : {inHeader, inSideFile}) {
            const QByteArray before = TestFiles::read(file);
            auto dive = openDive(host, file);
            QVERIFY(dive);
            QVERIFY(!dive->memo()->toPlainText().startsWith(QStringLiteral("  [")));
            dive->show();
            // Showing and resizing lay the memo out without entering it, and closing must still
            // leave every byte as it was.
            dive->resize(700, 500);
            dive->close();
            QCOMPARE(TestFiles::read(file), before);
        }
        QCOMPARE(TestFiles::read(side), sideBefore);
        QCOMPARE(host.detailsChanged, 0);
    }

    void openingAndClosingDiveWindowsChangesNoFile()
    {
        TestHome home;
        FakeHost host;
        const QString folder = home.folders().storeFolder;
        const QString noNotes = shortDive().diveFile().diveNumber(1).writeTo(folder);
        const QString shortNotes = shortDive().diveFile().diveNumber(2).writeTo(folder);
        const QString longNotes = shortDive().diveFile().diveNumber(3).writeTo(folder);
        const auto sideOf = [](const QString &file) {
            return file.left(file.size() - 7) + QStringLiteral(".txt");
        };
        QVERIFY(TestFiles::write(sideOf(shortNotes), "Reef\r\ncalm\r\n"));
        QVERIFY(TestFiles::write(sideOf(longNotes), QByteArray(300, 'n') + "\r\nsecond line\r\n"));
        // The tools' files: a tank, a remembered gas panel row and a bookmark of the first dive.
        host.gasVisible = true;
        QVERIFY(GasConsumption::writeTankList(home.folders().gasMixesFile, {twelveLitre()}));
        GasConsumption::GasSelection row{twelveLitre(), {}, 0, 200, 50};
        QVERIFY(GasConsumption::saveSelections(home.folders().gasSelectionFile,
                                               *GasConsumption::diveKeys(noNotes), {row}));
        QVERIFY(AddBookmark(60, 0, noNotes, QStringLiteral("start")));
        // Every file of the store with its bytes and time, from before the windows opened.
        const auto snapshot = [&] {
            // Name, bytes and time stamp of every file, hidden ones included, so a rewrite with
            // equal bytes still shows up.
            QMap<QString, QPair<QByteArray, TestFiles::Stamp>> files;
            for (const QFileInfo &info : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden))
                files.insert(info.fileName(),
                             {TestFiles::read(info.filePath()), TestFiles::stamp(info.filePath())});
            return files;
        };
        const auto before = snapshot();

        for (const QString &file : {noNotes, shortNotes, longNotes}) {
            auto dive = openDive(host, file);
            QVERIFY(dive);
            dive->show();
            // Waiting for activation lets focus settle before the memo is checked not to hold it.
            // Collapsed, the memo panel is 23 px high.
            QVERIFY(QTest::qWaitForWindowActive(dive.get()));
            QVERIFY(!dive->memo()->hasFocus());
            QCOMPARE(dive->panelMemo()->height(), 23);
            dive->close();
        }
        const auto after = snapshot();
        // No file appears or disappears, and each keeps its bytes and stamp; QVERIFY2 names the
        // file that differs.
        QCOMPARE(after.keys(), before.keys());
        for (const QString &name : before.keys()) {
            QVERIFY2(after[name].first == before[name].first, qPrintable(name));
            QVERIFY2(after[name].second == before[name].second, qPrintable(name));
        }
        QCOMPARE(host.detailsChanged, 0);
    }

    void memoGrowsWithItsLinesAndEscapeCollapsesIt()
    {
        TestHome home;
        FakeHost host;
        auto dive = openDive(host, shortDive().diveFile().writeTo(home.folders().storeFolder));
        QVERIFY(dive);
        dive->show();
        QCOMPARE(dive->panelMemo()->height(), 23);
        enterMemo(*dive);
        // Entering the memo grows its panel to 88 px and removes the placeholder text and its
        // italics.
        QCOMPARE(dive->panelMemo()->height(), 88);
        QCOMPARE(dive->memo()->toPlainText(), QString()); // the placeholder went
        QVERIFY(!dive->memo()->font().italic());
        dive->memo()->setPlainText(QStringList(10, QStringLiteral("line")).join(u'\n'));
        enterMemo(*dive);
        const int h = QFontInfo(dive->memo()->font()).pixelSize();
        // Ten lines size the panel at the font's pixel size × 1.25 × 14, capped 100 px below the
        // window height. A 12 px font gives 210 px.
        QCOMPARE(dive->panelMemo()->height(), std::min(qRound(h * 1.25 * 14), dive->height() - 100));
        // Escape collapses the panel back to 23 px.
        QTest::keyClick(dive->memo(), Qt::Key_Escape);
        QCOMPARE(dive->panelMemo()->height(), 23);
    }

    void wheelOverTheGraphZoomsAndElsewhereNot()
    {
        TestHome home;
        FakeHost host;
        auto dive = openDive(host, shortDive().diveFile().writeTo(home.folders().storeFolder));
        QVERIFY(dive);
        dive->show();
        QVERIFY(QTest::qWaitForWindowExposed(dive.get()));
        auto wheel = [](QWidget *target, int delta) {
            const QPointF at(target->width() / 2.0, target->height() / 2.0);
            QWheelEvent event(at, target->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(target, &event);
        };
        QWidget *pb = dive->paintBox();
        const QSize fitted = pb->size();
        wheel(pb, -120); // towards the user: closer
        QCOMPARE(dive->zoom(), 1);
        const QScrollArea *sb = dive->findChild<QScrollArea *>();
        // Zoom 1 makes the paint box 1.25 times the scroll area's width, rounded half to even.
        QCOMPARE(pb->width(), int(roundHalfEven(sb->width() * 1.25)));
        wheel(pb, 120);
        // The second step out is clamped at zoom 0, and the paint box returns to its fitted size.
        wheel(pb, 120);
        QCOMPARE(dive->zoom(), 0);
        QCOMPARE(pb->size(), fitted);
        // A wheel over the grid leaves the zoom alone.
        wheel(dive->findChild<QTableWidget *>(), -120);
        QCOMPARE(dive->zoom(), 0);
    }

    void ctrlBAndNAskTheMainWindowForTheNeighbours()
    {
        TestHome home;
        FakeHost host;
        auto dive = openDive(host, shortDive().diveFile().writeTo(home.folders().storeFolder));
        QVERIFY(dive);
        dive->show();
        QVERIFY(QTest::qWaitForWindowActive(dive.get()));
        QTest::keyClick(dive.get(), Qt::Key_N, Qt::ControlModifier);
        QCOMPARE(host.lastDirection, 1);
        QTest::keyClick(dive.get(), Qt::Key_B, Qt::ControlModifier);
        QCOMPARE(host.lastDirection, -1);
        host.lastDirection = 0;
        QTest::keyClick(dive.get(), Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
        // Ctrl+Shift+N does not match the shortcut, so no direction is asked for.
        QCOMPARE(host.lastDirection, 0);
    }

    void controlsKeepTheirPlacesWhenTheWindowGrows()
    {
        TestHome home;
        FakeHost host;
        TFDive dive(&host);
        dive.setAttribute(Qt::WA_DeleteOnClose, false);
        dive.show();
        for (const QSize size : {QSize(671, 435), QSize(900, 640)}) {
            dive.resize(size);
            QCoreApplication::processEvents();
            const QTableWidget *grid = dive.findChild<QTableWidget *>();
            const QScrollArea *sb = dive.findChild<QScrollArea *>();
            // The scroll area's x serves as the margin L. With L = 8, for example, the grid ends 8
            // px above the window's bottom and the scroll area stops 4 px above the grid.
            const int L = sb->x();
            QCOMPARE(grid->geometry().bottom() + 1, dive.height() - L);
            QCOMPARE(sb->width(), dive.width() - 2 * L);
            QCOMPARE(sb->geometry().bottom() + 1, grid->y() - L / 2);
            QPushButton *close = nullptr;
            for (QPushButton *b : dive.findChildren<QPushButton *>())
                if (b->text() == QStringLiteral("Close"))
                    close = b;
            QVERIFY(close);
            // The Close button must sit right of the grid and still inside the window.
            QVERIFY(close->x() > grid->geometry().right());
            QVERIFY(close->geometry().right() < dive.width());
        }
    }

    void aClickShowsTheBoxOfTheNearestSampleAndButtonsStep()
    {
        TestHome home;
        FakeHost host;
        const auto dive = showDive(host, shortDive().diveFile().writeTo(home.folders().storeFolder));
        QVERIFY(dive);
        QWidget *pb = dive->paintBox();
        // The click waits out the double-click interval before the box shows for the nearest
        // sample.
        QTest::mouseClick(pb, Qt::LeftButton, {}, graphPoint(*dive, 100));
        QVERIFY(!dive->panelInfo()->isVisible()); // not before the double-click time
        QTRY_VERIFY(dive->panelInfo()->isVisible());
        QCOMPARE(dive->infoBoxLines(), infoLines(dive->graphInput(), 100));
        // Sample 100 of a dive with one sample per second is 100 s, shown as 00:01:40.
        QCOMPARE(dive->infoBoxLines().first(), QStringLiteral("Time: 00:01:40"));
        QVERIFY(dive->graphInput().PanelInfoVisible);
        // The box's pointer line ends at the clicked sample's x.
        QCOMPARE(dive->infoBox()->line().bottomRight(),
                 QPoint(graphPoint(*dive, 100).x(), dive->infoBox()->line().bottom()));

        auto button = [&](const QString &text) {
            for (QPushButton *b : dive->panelInfo()->findChildren<QPushButton *>())
                if (b->text() == text)
                    return b;
            return static_cast<QPushButton *>(nullptr);
        };
        // >> steps 10 samples, from 00:01:40 to 00:01:50, and < steps one back.
        button(QStringLiteral(">>"))->click();
        QCOMPARE(dive->infoBoxLines().first(), QStringLiteral("Time: 00:01:50"));
        button(QStringLiteral("<"))->click();
        QCOMPARE(dive->infoBoxLines().first(), QStringLiteral("Time: 00:01:49"));
        // Stepping past the last sample stays on it.
        for (int i = 0; i < 20; ++i)
            button(QStringLiteral(">>"))->click();
        QCOMPARE(dive->infoBoxLines(), infoLines(dive->graphInput(), 240));

        // A click on the box closes it; a click on the margin shows none.
        QTest::mouseClick(dive->panelInfo(), Qt::LeftButton, {}, QPoint(3, 3));
        QVERIFY(!dive->panelInfo()->isVisible());
        QTest::mouseClick(pb, Qt::LeftButton, {}, QPoint(3, 3));
        // A click on the margin still leaves a pending click, which resolves after the interval
        // without a box.
        QVERIFY(dive->clickPending());
        QTRY_VERIFY(!dive->clickPending()); // the click was decided
        QVERIFY(!dive->panelInfo()->isVisible());
    }

    void aDoubleClickNeverShowsTheBox()
    {
        TestHome home;
        FakeHost host;
        const auto dive = showDive(host, shortDive().diveFile().writeTo(home.folders().storeFolder));
        QVERIFY(dive);
        const QPoint at = graphPoint(*dive, 100);
        closeNextDialog(); // the double click opens the graph properties
        QTest::mouseClick(dive->paintBox(), Qt::LeftButton, {}, at);
        // The second click of the double click cancels the pending single click.
        QTest::mouseDClick(dive->paintBox(), Qt::LeftButton, {}, at);
        QTRY_VERIFY(!dive->clickPending());
        QVERIFY(!dive->panelInfo()->isVisible());
    }

    void draggingPansOnlyWhenZoomed()
    {
        TestHome home;
        FakeHost host;
        const auto dive = showDive(host, shortDive().diveFile().writeTo(home.folders().storeFolder));
        QVERIFY(dive);
        QWidget *pb = dive->paintBox();
        QScrollBar *h = dive->scrollBox()->horizontalScrollBar();
        Qt::CursorShape duringDrag = Qt::ArrowCursor;
        // Sends the move straight to the paint box with the left button held, and records the
        // cursor shape during the drag.
        auto drag = [&](QPoint from, QPoint to) {
            QTest::mousePress(pb, Qt::LeftButton, {}, from);
            QMouseEvent move(QEvent::MouseMove, QPointF(to), pb->mapToGlobal(QPointF(to)), Qt::NoButton,
                             Qt::LeftButton, {});
            QCoreApplication::sendEvent(pb, &move);
            duringDrag = pb->cursor().shape();
            QTest::mouseRelease(pb, Qt::LeftButton, {}, to);
        };
        // At zoom 0 a drag is a click.
        drag(QPoint(300, 150), QPoint(250, 150));
        // At zoom 0, the drag shows the box as a click would, and the cursor stays an arrow.
        QTRY_VERIFY(dive->panelInfo()->isVisible());
        QCOMPARE(pb->cursor().shape(), Qt::ArrowCursor);

        dive->setZoom(3);
        QCoreApplication::processEvents();
        QVERIFY(!dive->panelInfo()->isVisible()); // a zoom change hides the box
        // Zoom 3 makes the paint box twice the scroll area's width.
        QCOMPARE(pb->width(), qRound(dive->scrollBox()->width() * 2.0));
        h->setValue(100);
        const QPoint start = pb->mapFrom(dive->scrollBox()->viewport(), QPoint(300, 150));
        drag(start, start - QPoint(60, 0));
        QCOMPARE(duringDrag, Qt::BitmapCursor); // the program's own hand
        // A 60 px drag to the left scrolls right by 60, from 100 to 160.
        QCOMPARE(h->value(), 160);
        QCOMPARE(pb->cursor().shape(), Qt::ArrowCursor); // the hand goes with the drag
        QVERIFY(!dive->clickPending());                  // a drag is no click
        QVERIFY(!dive->panelInfo()->isVisible());

        // Right after the properties dialog closes, a press starts no drag.
        const auto frozen = std::chrono::steady_clock::now();
        // A frozen pointer clock keeps the dead time from ending, so the press after MouseDeadTime
        // starts no drag and the scroll value stays.
        dive->setPointerClock([frozen] { return frozen; });
        dive->MouseDeadTime(true);
        const int before = h->value();
        const QPoint again = pb->mapFrom(dive->scrollBox()->viewport(), QPoint(300, 150));
        drag(again, again - QPoint(60, 0));
        QCOMPARE(h->value(), before);
    }

    void bookmarksAreInsertedAndDeletedThroughTheStore()
    {
        TestHome home;
        FakeHost host;
        const QString file = shortDive().diveFile().writeTo(home.folders().storeFolder);
        const QString other = shortDive().diveFile().diveNumber(9).writeTo(home.folders().storeFolder);
        QVERIFY(AddBookmark(30, 0, other, QStringLiteral("other dive")));
        const auto dive = openDive(host, file);
        QVERIFY(dive);
        dive->DrawLayerDetails[glBookmark].Selected = false;
        QVERIFY(!dive->bookmarks()->insert(40, 1, QStringLiteral("   "))); // blanks only: nothing stored
        // The first stored bookmark switches the bookmark layer on.
        QVERIFY(dive->bookmarks()->insert(40, 1, QStringLiteral("wreck")));
        QVERIFY(dive->DrawLayerDetails[glBookmark].Selected);
        QVERIFY(dive->bookmarks()->insert(40, 2, QStringLiteral("same second")));
        // Marks are kept sorted by time, so the mark at 10 s comes first.
        QVERIFY(dive->bookmarks()->insert(10, 3, QStringLiteral("earlier")));
        QCOMPARE(int(dive->bookmarks()->marks().size()), 3);
        QCOMPARE(dive->bookmarks()->marks()[0].Comment, QStringLiteral("earlier"));

        dive->PopupMenuDivePopup();
        QVERIFY(dive->bookmarks()->deleteMenu()->menuAction()->isEnabled());
        const QList<QAction *> items = dive->bookmarks()->deleteMenu()->actions();
        // Three marks give five actions here. The fourth action, for 00:40, deletes both marks of
        // that second, leaving one mark of this dive and one of the other dive in the file.
        QCOMPARE(items.size(), 5);
        QVERIFY(items[1]->isVisible());
        QCOMPARE(items[3]->text(), QStringLiteral("00:40  wreck"));
        items[3]->trigger(); // deletes both bookmarks at 00:40
        QCOMPARE(int(dive->bookmarks()->marks().size()), 1);
        QCOMPARE(QFile(BookmarkFilePath()).size(), 2 * TBookMark::kSize);

        dive->PopupMenuDivePopup();
        QCOMPARE(dive->bookmarks()->deleteMenu()->actions().size(), 2); // one bookmark: only "Delete all"
        QVERIFY(!dive->bookmarks()->deleteMenu()->actions()[1]->isVisible());
        dive->bookmarks()->deleteMenu()->actions()[0]->trigger();
        QVERIFY(dive->bookmarks()->marks().empty());
        dive->PopupMenuDivePopup();
        QVERIFY(!dive->bookmarks()->deleteMenu()->menuAction()->isEnabled());
        QCOMPARE(Bookmarks().size(), 1); // the other dive's stays

        // A store whose file cannot be read takes no bookmark and keeps its file.
        const QByteArray before = TestFiles::read(BookmarkFilePath());
        {
            MessageBox::Capture boxes;
            {
                TestFiles::UnreadableFile unreadable(BookmarkFilePath());
                // Inside this block the bookmark file cannot be read: reloading fails, insert
                // refuses, and a box is shown.
                QVERIFY(!ReloadBookmarks());
                QVERIFY(!dive->bookmarks()->insert(50, 0, QStringLiteral("lost")));
            }
            QVERIFY(!boxes.texts().isEmpty());
        }
        QCOMPARE(TestFiles::read(BookmarkFilePath()), before);
    }

    void deleteAllKeepsABookmarkAnotherProgramAddedMeanwhile()
    {
        TestHome home;
        FakeHost host;
        const QString file = shortDive().diveFile().writeTo(home.folders().storeFolder);
        QVERIFY(AddBookmark(20, 0, file, QStringLiteral("mine")));
        const auto dive = openDive(host, file);
        QVERIFY(dive);
        QCOMPARE(int(dive->bookmarks()->marks().size()), 1);
        // The command-line tool adds one to the same dive while the window is open.
        TBookMark theirs;
        theirs.FileName = QFileInfo(file).completeBaseName();
        theirs.DiveTime = 50;
        theirs.Comment = QStringLiteral("added elsewhere");
        // The record is appended with AtomicFile, as another process would append it, without the
        // window hearing of it.
        QVERIFY(AtomicFile::write(BookmarkFilePath(), TestFiles::read(BookmarkFilePath()) + theirs.encode()));

        dive->PopupMenuDivePopup();
        dive->bookmarks()->deleteMenu()->actions()[0]->trigger(); // "Delete all" of what the window shows
        // Delete all removes only the marks the window showed, so the file ends with exactly the
        // appended record.
        QCOMPARE(TestFiles::read(BookmarkFilePath()), theirs.encode());
        QCOMPARE(Bookmarks().size(), 1);
    }

    void gasPanelSavesOnlyCompleteRowsAndRestoresThem()
    {
        TestHome home;
        FakeHost host;
        host.gasVisible = true;
        QVERIFY(GasConsumption::writeTankList(home.folders().gasMixesFile, {twelveLitre()}));
        const QString file = twoMixDive().diveFile().writeTo(home.folders().storeFolder);
        const QString selections = home.folders().gasSelectionFile;
        {
            const auto dive = openDive(host, file);
            QVERIFY(dive);
            PanelMix *panel = dive->panelMix();
            QCOMPARE(panel->rowCount(), 2);
            QCOMPARE(panel->mixText(0), QStringLiteral("21"));
            QCOMPARE(panel->mixText(1), QStringLiteral("50"));
            panel->editFrom(0)->setText(QStringLiteral("200"));
            panel->editTo(0)->setText(QStringLiteral("100"));
            QCOMPARE(panel->combo(0)->currentIndex(), 0); // the first tank is taken
            // The row takes the first tank and shows a SAC result in lpm.
            QVERIFY(panel->resultText(0).endsWith(QStringLiteral(" lpm")));
            QVERIFY(panel->MixesAdjusted);
            dive->close(); // the second row is empty: nothing is saved
        }
        QVERIFY(!QFile::exists(selections));
        QString sac0;
        {
            const auto dive = openDive(host, file);
            PanelMix *panel = dive->panelMix();
            for (int r = 0; r < 2; ++r) {
                panel->editFrom(r)->setText(QStringLiteral("200"));
                panel->editTo(r)->setText(r == 0 ? QStringLiteral("100") : QStringLiteral("50"));
            }
            sac0 = panel->resultText(0);
            dive->close();
        }
        // With both rows complete, one record per row is saved.
        QCOMPARE(QFile(selections).size(), 2 * GasConsumption::GasSelection::kSize);
        const auto dive = openDive(host, file);
        PanelMix *panel = dive->panelMix();
        QCOMPARE(panel->combo(1)->currentText(), QStringLiteral("12l"));
        QCOMPARE(panel->editTo(1)->text(), QStringLiteral("50"));
        QCOMPARE(panel->resultText(0), sac0);
        // Restored rows give the same SAC, and MixesAdjusted stays clear.
        QVERIFY(!panel->MixesAdjusted);
    }

    void imagesDetailsAndPrintOfTheWindow()
    {
        TestHome home;
        FakeHost host;
        const auto dive = showDive(host, shortDive().diveFile().writeTo(home.folders().storeFolder));
        QVERIFY(dive);
        dive->setZoom(3);
        QCoreApplication::processEvents();
        QTemporaryDir dir;
        QVERIFY(dive->images()->saveImageTo(dir.filePath(QStringLiteral("g.PNG"))));
        const QImage saved(dir.filePath(QStringLiteral("g.PNG")));
        // At zoom 3, the image is twice the scroll box's size in both directions.
        QCOMPARE(saved.size(),
                 QSize(qRound(dive->scrollBox()->width() * 2.0), qRound(dive->scrollBox()->height() * 2.0)));
        // The .jpeg name is refused, and no file is left behind.
        QVERIFY(!dive->images()->saveImageTo(dir.filePath(QStringLiteral("g.jpeg"))));
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("g.jpeg"))));

        QVERIFY(dive->images()->saveDetailsTo(dir.filePath(QStringLiteral("d.txt"))));
        const QList<QByteArray> lines = TestFiles::read(dir.filePath(QStringLiteral("d.txt"))).split('\n');
        // The details text begins with the date line and then the runtime line.
        QVERIFY(lines[0].startsWith("Date: "));
        QVERIFY(lines[1].startsWith("Runtime: "));

        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(dir.filePath(QStringLiteral("p.pdf")));
        dive->images()->printTo(printer);
        // The PDF output starts with the %PDF signature.
        QVERIFY(TestFiles::read(dir.filePath(QStringLiteral("p.pdf"))).startsWith("%PDF"));

        QTest::keyClick(dive.get(), Qt::Key_E, Qt::ControlModifier);
        QCOMPARE(host.exports, 1);
        QTest::keyClick(dive.get(), Qt::Key_C, Qt::ControlModifier);
        // Ctrl+E goes to the host as one export, and Ctrl+C puts an image of the paint box's size
        // on the clipboard.
        QCOMPARE(QApplication::clipboard()->image().size(), dive->paintBox()->size());
    }

    void po2CellsStandsInTheLeftColumnInPlaceOfLayerFive()
    {
        TDrawLayerDetailsArray layers = defaultLayers();
        QStringList colors;
        TFProp prop(layers, &colors);
        prop.show();
        QVERIFY(QTest::qWaitForWindowExposed(&prop));
        const auto at = [&](int layer) {
            return prop.checkBox(layer)->geometry();
        };
        // The PO2 cells box shares layer 4's column, sits between layers 4 and 5, lines up with
        // layer 13's row and follows layer 4 in focus order.
        QCOMPARE(at(glPO2Cells).x(), at(4).x());
        QVERIFY(at(4).y() < at(glPO2Cells).y() && at(glPO2Cells).y() < at(5).y());
        QCOMPARE(at(glPO2Cells).y(), at(13).y());
        QCOMPARE(at(7).x(), at(0).x());
        QVERIFY(at(8).x() > at(0).x());
        QCOMPARE(prop.checkBox(4)->nextInFocusChain(), static_cast<QWidget *>(prop.checkBox(glPO2Cells)));
    }

    void tankListChangesAreWrittenAtOnce()
    {
        TestHome home;
        const QString file = home.folders().gasMixesFile;
        MessageBox::Capture boxes;
        TFSetSAC dialog;
        dialog.editTank()->setText(QStringLiteral("8O"));
        dialog.editFill()->setText(QStringLiteral("3000"));
        // The letter O in 8O is rejected with a box titled like the dialog, and nothing is
        // written.
        QVERIFY(!dialog.ButtonAddClick());
        QCOMPARE(boxes.texts(),
                 QStringList{dialog.windowTitle() + QStringLiteral("|Invalid character in - Tank Size")});
        QVERIFY(!QFile::exists(file));
        dialog.editTank()->setText(QStringLiteral("80"));
        QVERIFY(dialog.ButtonAddClick());
        QVERIFY(dialog.ButtonAddClick());
        // Adding the same values again names the second tank 80(2), and the file then holds 64
        // bytes for the two tanks.
        QCOMPARE(dialog.GasMixesData[1].Name, QStringLiteral("80(2)"));
        QCOMPARE(QFile(file).size(), 64);
        QCOMPARE(dialog.listBox()->item(0)->text(), QStringLiteral("80, 3000, cu.ft/min"));
        for (int i = 0; i < 2; ++i) {
            dialog.listBox()->setCurrentRow(0);
            dialog.ButtonDeleteClick();
        }
        QVERIFY(!QFile::exists(file)); // an empty list leaves no file
    }

    void hiddenBookmarksAreAnnounced()
    {
        TestHome home;
        FakeHost host;
        const QString file = shortDive().diveFile().writeTo(home.folders().storeFolder);
        QVERIFY(AddBookmark(30, 0, file, QStringLiteral("turn")));
        QVERIFY(AddBookmark(60, 1, file, QStringLiteral("safety stop")));
        const auto dive = showDive(host, file);
        QVERIFY(dive);
        QVERIFY(!dive->DrawLayerDetails[glBookmark].Selected); // the default layers
        auto *status = dive->findChild<QLabel *>(QStringLiteral("LabelStatus"));
        QVERIFY(status);
        // The bookmarks exist but their layer is off by default, so a status line outside the
        // graph counts them.
        QCOMPARE(status->text(), QStringLiteral("2 bookmarks (hidden: see Properties)"));
        QVERIFY(status->isVisible());
        QVERIFY(!status->geometry().intersects(dive->scrollBox()->geometry()));
        // A bookmark added in the window switches the layer on; the line goes.
        QVERIFY(dive->bookmarks()->insert(90, 2, QStringLiteral("ascent")));
        // Adding a bookmark turns the layer on, which hides the line.
        QVERIFY(!status->isVisible());
        QCOMPARE(dive->bookmarkStatus(), QString());
    }

    void savedImageHasTheInformationBoxWithItsLine()
    {
        TestHome home;
        FakeHost host;
        auto dive = showDive(host, shortDive().diveFile().writeTo(home.folders().storeFolder));
        QVERIFY(dive);
        dive->PBClick(dive->paintBox()->mapToGlobal(graphPoint(*dive, 100)));
        QTRY_VERIFY(dive->panelInfo()->isVisible());
        const QImage image = dive->images()->snapshot();
        const QImage box = dive->panelInfo()->grab().toImage();
        const QPoint at = dive->paintBox()->mapFrom(dive.get(), dive->panelInfo()->pos());
        // Every second pixel in each direction is compared, a quarter of the box. Multiplying by
        // four estimates the total, and the test requires 90% of pixels to match.
        int same = 0;
        for (int y = 0; y < box.height(); y += 2)
            for (int x = 0; x < box.width(); x += 2)
                if (image.rect().contains(at + QPoint(x, y)) &&
                    image.pixel(at + QPoint(x, y)) == box.pixel(x, y))
                    ++same;
        QVERIFY2(same * 4 * 10 >= box.width() * box.height() * 9, "the box is in the image");
    }

    // Through a shown widget's painter (the window's backing store, its screen's font sizes, the
    // widget's clip) the copies come out as the labels drawn one by one.
    void labelsCopiedOnAWidgetDrawWhatEachLabelDraws()
    {
        auto shot = [](bool repeated) {
            LabelWidget widget(repeated);
            widget.show();
            if (!QTest::qWaitForWindowExposed(&widget))
                return QImage();
            return widget.screen()
                ->grabWindow(widget.winId())
                .toImage()
                .convertToFormat(QImage::Format_RGB32);
        };
        const QImage want = shot(false);
        QVERIFY(!want.isNull());
        QCOMPARE(shot(true), want);
    }

    void dialogsOpenInsideTheScreen()
    {
        // Each position is pulled inside the area. x −10 becomes 0. x 900 with width 300 becomes
        // 1024 − 300 = 724, and y −71 becomes the area's top, 24. y 500 with height 200 becomes
        // 600 − 200 = 400. A size larger than the area puts the position at the area's top left.
        QCOMPARE(clampedToArea({-10, 150}, {300, 200}, {0, 0, 1024, 600}), QPoint(0, 150));
        QCOMPARE(clampedToArea({900, -71}, {300, 200}, {0, 24, 1024, 576}), QPoint(724, 24));
        QCOMPARE(clampedToArea({50, 500}, {300, 200}, {0, 0, 1024, 600}), QPoint(50, 400));
        QCOMPARE(clampedToArea({50, 50}, {2000, 900}, {0, 0, 1024, 600}), QPoint(0, 0));

        // The tank setup dialog sits above the window's bottom edge: at the top of the screen it
        // would start above it.
        TestHome home;
        FakeHost host;
        auto dive = showDive(host, shortDive().diveFile().writeTo(home.folders().storeFolder));
        QVERIFY(dive);
        dive->setMinimumSize(0, 0);
        dive->setGeometry(0, 0, 600, 400);
        QRect placed;
        // Records the modal dialog's frame and closes it from inside SetupGasClick's event loop.
        QTimer::singleShot(100, [&placed] {
            if (QWidget *modal = QApplication::activeModalWidget()) {
                placed = modal->frameGeometry();
                modal->close();
            }
        });
        dive->SetupGasClick();
        QVERIFY(placed.isValid());
        QVERIFY2(dive->screen()->availableGeometry().contains(placed),
                 qPrintable(QStringLiteral("%1,%2").arg(placed.x()).arg(placed.y())));
    }
};

QTEST_MAIN(DiveWindowTest)
#include "DiveWindowTest.moc"
