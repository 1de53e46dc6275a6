/*
 * Checks that the PO2 button shows only once calibration files exist, that the view lists each
 * saved calibration with its result and readings, and that RadioGood filters the list to passing
 * ones.
 */
#include "DiveLogsFixture.h"

class TFPO2CalViewTest : public QObject, public DiveLogsFixture
{
    Q_OBJECT

private Q_SLOTS:
    void init() { setUpHome(); }
    void cleanup() { tearDownHome(); }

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
        // The list is read again so the newly saved files make the button appear.
        window.diveLogs()->reloadList();
        QVERIFY(!button(window, "ButtonPO2")->isHidden());

        TFPO2CalView *view = window.po2CalView();
        view->PopulatePO2List();
        view->show();
        QCOMPARE(view->ListView->rowCount(), 2);
        QCOMPARE(view->ListView->item(0, 2)->text(), QStringLiteral("FAIL"));
        // Readings are written with the locale's decimal point.
        QCOMPARE(view->ListView->item(0, 5)->text(),
                 QStringLiteral("  180.9    180.9    180.9  ").replace(u'.', QLocale().decimalPoint()));
        QVERIFY(!view->ListView->item(0, 2)->icon().isNull());
        // Choosing RadioGood drops the failing row and leaves only the OK one.
        QTest::mouseClick(view->RadioGood, Qt::LeftButton, {}, QPoint(5, 10));
        QCOMPARE(view->ListView->rowCount(), 1);
        QCOMPARE(view->ListView->item(0, 2)->text(), QStringLiteral("OK"));
        QCOMPARE(view->ListView->item(0, 0)->text(), QStringLiteral("12345"));
    }
};

QTEST_MAIN(TFPO2CalViewTest)
#include "TFPO2CalViewTest.moc"
