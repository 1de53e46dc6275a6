#include "DiveWindowHost.h"
#include "TFDive.h"
#include "TFProp.h"
#include "TestHome.h"

#include <QCheckBox>
#include <QFile>
#include <QPointer>
#include <QToolButton>
#include <QtTest>

namespace {

class FakeHost : public DiveWindowHost
{
public:
    void NextBack(int direction, TFDive *) override { lastDirection = direction; }
    void ExportGraphData(int, TFDive *) override {}
    bool LongTime() const override { return longTime; }
    void setLongTime(bool on) override { longTime = on; }
    bool GasMixesVisible() const override { return false; }
    void setGasMixesVisible(bool) override {}
    QStringList &CustomColor() override { return colors; }
    void diveDetailsChanged() override { ++detailsChanged; }
    QRect mainWindowGeometry() const override { return {0, 0, 800, 600}; }

    int lastDirection = 0;
    bool longTime = false;
    QStringList colors;
    int detailsChanged = 0;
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
};

QTEST_MAIN(DiveWindowTest)
#include "DiveWindowTest.moc"
