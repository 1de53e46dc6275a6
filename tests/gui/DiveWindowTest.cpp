#include "DiveFileBuilder.h"
#include "DiveLoader.h"
#include "DiveWindowHost.h"
#include "Rounding.h"
#include "TFDive.h"
#include "TFProp.h"
#include "TestFiles.h"
#include "TestHome.h"
#include "X1LogBuilder.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTableWidget>
#include <QToolButton>
#include <QtTest>

#include <memory>

namespace {

class FakeHost : public DiveWindowHost
{
public:
    void NextBack(int direction, TFDive *) override { lastDirection = direction; }
    void ExportGraphData(int, TFDive *) override {}
    bool longTime() const override { return longTimeOn; }
    void setLongTime(bool on) override { longTimeOn = on; }
    bool gasMixesVisible() const override { return false; }
    void setGasMixesVisible(bool) override {}
    QStringList &customColors() override { return colors; }
    void diveDetailsChanged() override { ++detailsChanged; }
    QRect mainWindowGeometry() const override { return {0, 0, 800, 600}; }

    int lastDirection = 0;
    bool longTimeOn = false;
    QStringList colors;
    int detailsChanged = 0;
};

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
    return QString::fromLatin1(d.data(), qsizetype(std::find(d.begin(), d.end(), '\0') - d.begin()));
}

void enterMemo(TFDive &dive)
{
    QFocusEvent focusIn(QEvent::FocusIn, Qt::MouseFocusReason);
    QCoreApplication::sendEvent(dive.memo(), &focusIn);
}

// A loaded dive window that stays an object of the test after closing.
std::unique_ptr<TFDive> openDive(FakeHost &host, const QString &file)
{
    auto dive = std::make_unique<TFDive>(&host);
    dive->setAttribute(Qt::WA_DeleteOnClose, false);
    dive->DiveFile = file;
    if (!dive->LoadDiveFile())
        return nullptr;
    return dive;
}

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
        for (int gas : {glInspiredO2, glInspiredN2, glInspiredHe})
            prop.checkBox(gas)->setChecked(true);
        prop.checkBox(glWaterTemp)->setChecked(true);
        for (int gas : {glInspiredO2, glInspiredN2, glInspiredHe})
            QVERIFY(!prop.DrawLayerDetails[gas].Selected);
        QVERIFY(prop.DrawLayerDetails[glWaterTemp].Selected);
        prop.checkBox(glPO2Cells)->setChecked(true);
        QVERIFY(!prop.DrawLayerDetails[glWaterTemp].Selected);
        QVERIFY(prop.Modified);
    }

    void colourButtonKeepsCustomColours()
    {
        QStringList colors;
        TFProp prop(defaultLayers(), &colors);
        TFProp::setNextColor(QColor(10, 20, 30));
        const auto buttons = prop.findChildren<QToolButton *>();
        QCOMPARE(buttons.size(), kLayerCount);
        buttons[glBookmark]->click();
        QCOMPARE(prop.DrawLayerDetails[glBookmark].Color, 0x1E140Au);
        QCOMPARE(colors.size(), 16);
        QVERIFY(colors[0].startsWith(QStringLiteral("ColorA=")));
    }

    void unreadableDiveReportsTheLoadErrorAndLeavesTheFile()
    {
        TestHome home;
        const QString file = home.storeFile(QStringLiteral("00000001_001_2024-01-01.nrdive"));
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(400, 'z'));
        f.close();
        FakeHost host;
        QString error;
        TFDive::s_errorSink = &error;
        QPointer<TFDive> dive = new TFDive(&host);
        dive->DiveFile = file;
        QVERIFY(!dive->LoadDiveFile());
        TFDive::s_errorSink = nullptr;
        QVERIFY(error.startsWith(QStringLiteral("Cannot access a dive data file from the drive.|")));
        QTest::qWait(10);
        QVERIFY(dive.isNull()); // the window released itself
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray(400, 'z'));
        QCOMPARE(host.detailsChanged, 0);
    }

    void zoomClampsToSixLevels()
    {
        TestHome home;
        FakeHost host;
        TFDive dive(&host);
        dive.setAttribute(Qt::WA_DeleteOnClose, false);
        dive.show();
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
        QCOMPARE(first->cellText(3, 2), QStringLiteral("firmware v: 2.13-X1"));
        QCOMPARE(second->cellText(3, 2), QStringLiteral("firmware v: 3.05-X1"));
    }

    void memoOf255CharactersStaysInTheHeaderAnd256GoToTheSideFile()
    {
        TestHome home;
        FakeHost host;
        const QString file = shortDive().diveFile().description("old").writeTo(home.folders().storeFolder);
        const QString side = file.left(file.size() - 7) + QStringLiteral(".txt");

        auto dive = openDive(host, file);
        QVERIFY(dive);
        enterMemo(*dive);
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
        TestFiles::UnreadableFile unreadable(side);
        QString error;
        TFDive::s_errorSink = &error;
        auto dive = openDive(host, file);
        TFDive::s_errorSink = nullptr;
        QVERIFY(dive);
        QVERIFY(error.startsWith(QStringLiteral("File error|")));
        QVERIFY(error.contains(QStringLiteral("cannot be read")));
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
        f.write(QByteArray(300, 'n') + "\r\nsecond line\r\n");
        f.close();
        const QByteArray sideBefore = TestFiles::read(side);

        for (const QString &file : {inHeader, inSideFile}) {
            const QByteArray before = TestFiles::read(file);
            auto dive = openDive(host, file);
            QVERIFY(dive);
            QVERIFY(!dive->memo()->toPlainText().startsWith(QStringLiteral("  [")));
            dive->show();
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
        // Every file of the store with its bytes and time, from before the windows opened.
        const auto snapshot = [&] {
            QMap<QString, QPair<QByteArray, QDateTime>> files;
            for (const QFileInfo &info : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden))
                files.insert(info.fileName(), {TestFiles::read(info.filePath()), info.lastModified()});
            return files;
        };
        const auto before = snapshot();
        QThread::msleep(20); // a rewrite would show in the times

        for (const QString &file : {noNotes, shortNotes, longNotes}) {
            auto dive = openDive(host, file);
            QVERIFY(dive);
            dive->show();
            QVERIFY(QTest::qWaitForWindowActive(dive.get()));
            QVERIFY(!dive->memo()->hasFocus());
            QCOMPARE(dive->panelMemo()->height(), 23);
            dive->close();
        }
        const auto after = snapshot();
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
        QCOMPARE(dive->panelMemo()->height(), 88);
        QCOMPARE(dive->memo()->toPlainText(), QString()); // the placeholder went
        QVERIFY(!dive->memo()->font().italic());
        dive->memo()->setPlainText(QStringList(10, QStringLiteral("line")).join(u'\n'));
        enterMemo(*dive);
        const int h = QFontInfo(dive->memo()->font()).pixelSize();
        QCOMPARE(dive->panelMemo()->height(), std::min(qRound(h * 1.25 * 14), dive->height() - 100));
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
        QCOMPARE(pb->width(), int(roundHalfEven(sb->width() * 1.25)));
        wheel(pb, 120);
        wheel(pb, 120);
        QCOMPARE(dive->zoom(), 0);
        QCOMPARE(pb->size(), fitted);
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
            const int L = sb->x();
            QCOMPARE(grid->geometry().bottom() + 1, dive.height() - L);
            QCOMPARE(sb->width(), dive.width() - 2 * L);
            QCOMPARE(sb->geometry().bottom() + 1, grid->y() - L / 2);
            QPushButton *close = nullptr;
            for (QPushButton *b : dive.findChildren<QPushButton *>())
                if (b->text() == QStringLiteral("Close"))
                    close = b;
            QVERIFY(close);
            QVERIFY(close->x() > grid->geometry().right());
            QVERIFY(close->geometry().right() < dive.width());
        }
    }
};

QTEST_MAIN(DiveWindowTest)
#include "DiveWindowTest.moc"
