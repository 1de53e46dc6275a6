#include "DiveFileBuilder.h"
#include "DiveLogsTab.h"
#include "TFDLManager.h"
#include "TFDive.h"
#include "TestHome.h"
#include "X1LogBuilder.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QWindow>

namespace {

// Warnings Qt printed meanwhile (the platform plugin's among them).
QStringList g_warnings;
void collect(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type != QtDebugMsg && type != QtInfoMsg)
        g_warnings.append(QStringLiteral("%1: %2").arg(QLatin1String(context.category), message));
}

} // namespace

// The program on a Wayland compositor (run by run_on_weston.sh): a dive named on the command line
// opens in its window, and both windows close again, without a word from the platform.
class WaylandSmokeTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { qInstallMessageHandler(collect); }

    void diveWindowFromTheCommandLineOpensAndCloses()
    {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("wayland"));
        TestHome home;
        X1LogBuilder log;
        log.gas({.n2 = 79}).diveNumber(2);
        for (int i = 0; i < 60; ++i)
            log.sample({.depthCm = 40 * std::min(i, 59 - i)});
        const QString dive = log.diveFile().diveNumber(2).writeTo(home.folders().storeFolder);

        auto window = std::make_unique<TFDLManager>(QStringList{dive});
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QTRY_COMPARE(window->diveLogs()->diveWindows().openWindows().size(), 1);
        QWidget *diveWindow = window->diveLogs()->diveWindows().openWindows().first();
        QVERIFY(qobject_cast<TFDive *>(diveWindow));
        QVERIFY(QTest::qWaitForWindowExposed(diveWindow));
        // Wayland places windows itself; each fits the screen so the user sees all of it.
        const QSize screen = diveWindow->screen()->availableGeometry().size();
        QVERIFY(diveWindow->frameGeometry().width() <= screen.width());
        QVERIFY(diveWindow->frameGeometry().height() <= screen.height());

        QVERIFY(diveWindow->close());
        QTRY_VERIFY(window->diveLogs()->diveWindows().openWindows().isEmpty());
        QVERIFY(window->close());
        window.reset();
        QVERIFY2(g_warnings.isEmpty(), qPrintable(g_warnings.join(u'\n')));
    }
};

QTEST_MAIN(WaylandSmokeTest)
#include "WaylandSmokeTest.moc"
