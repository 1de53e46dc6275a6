#include "DeviceWatch.h"
#include "Dr5Volume.h"
#include "Dr5VolumeBuilder.h"
#include "MessageBox.h"
#include "RadioGroup.h"
#include "RetrieveTab.h"
#include "TFDLManager.h"
#include "TestHome.h"
#include "UsbFixtures.h"
#include "X1FlashImageBuilder.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <memory>

namespace {

// A DR5/VUR volume folder bind-mounted on a mount point of its own, as long as the object lives.
// Made beside the test (not in /tmp, which may be a file system the volume search leaves out).
class MountedVolume
{
public:
    MountedVolume() : m_dir(QDir::currentPath() + QStringLiteral("/arrival-XXXXXX"))
    {
        m_mountPoint = m_dir.filePath(QStringLiteral("media/DR5VUR"));
        QDir().mkpath(m_mountPoint);
        Dr5VolumeBuilder builder;
        builder.device(123456, "0107");
        builder.addDive(X1FlashImageBuilder::exampleLog(1, 20));
        builder.configuration();
        m_ok = builder.build().write(m_dir.filePath(QStringLiteral("volume")), Dr5KeySet::defaults());
    }
    ~MountedVolume()
    {
        if (m_mounted)
            QProcess::execute(QStringLiteral("umount"), {m_mountPoint});
    }
    // Empty on success, else why no mount can be made here.
    QString mount()
    {
        if (!m_ok)
            return QStringLiteral("the volume could not be written");
        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(QStringLiteral("mount"),
                      {QStringLiteral("--bind"), m_dir.filePath(QStringLiteral("volume")), m_mountPoint});
        if (!process.waitForFinished(10000) || process.exitCode() != 0)
            return QStringLiteral("mount --bind fails here: ") +
                   QString::fromLocal8Bit(process.readAll()).trimmed();
        m_mounted = true;
        QFile info(QStringLiteral("/proc/self/mountinfo"));
        if (!info.open(QIODevice::ReadOnly) ||
            !Dr5Volume::candidateMounts(QString::fromUtf8(info.readAll())).contains(m_mountPoint))
            return QStringLiteral("the test's folder is on a file system the volume search leaves out");
        return {};
    }
    QString mountPoint() const { return m_mountPoint; }

private:
    QTemporaryDir m_dir;
    QString m_mountPoint;
    bool m_ok = false;
    bool m_mounted = false;
};

} // namespace

// A dive computer arriving while the program runs: a DR5/VUR volume mounted (a real bind mount) and
// an X1 attachment plugged in (a device tree made by the test).
class DeviceArrivalTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { m_home = std::make_unique<TestHome>(); }
    void cleanup() { m_home.reset(); }

    void watchTellsArrivals()
    {
        QTemporaryDir dir;
        FakeSysfs sysfs(dir.filePath(QStringLiteral("sys")));
        DeviceWatch watch({.sysfsRoot = sysfs.root()});
        QSignalSpy connected(&watch, &DeviceWatch::x1Connected);
        sysfs.addBridge(QStringLiteral("1-2"), 0xEA62, QString());
        QTRY_COMPARE(connected.count(), 1);

        MountedVolume volume;
        QSignalSpy found(&watch, &DeviceWatch::dr5VolumeFound);
        if (const QString why = volume.mount(); !why.isEmpty())
            QSKIP(qPrintable(why));
        QTRY_COMPARE(found.count(), 1);
        QCOMPARE(found.first().first().toString(), volume.mountPoint());
    }

    void retrieveTabSelectsTheDeviceThatArrives()
    {
        QTemporaryDir dir;
        FakeSysfs sysfs(dir.filePath(QStringLiteral("sys")));
        TFDLManager window({});
        RetrieveTab *tab = window.retrieveTab();
        tab->watchDevices({.sysfsRoot = sysfs.root()});
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        tab->diveComputer()->setItemIndex(RetrieveTab::dcTDC3);
        const QStringList before = QDir(m_home->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);

        sysfs.addBridge(QStringLiteral("1-1"), 0xEA61, QStringLiteral("cp210x"));
        QTRY_COMPARE(tab->stateLabel()->text(), DeviceWatch::attachmentConnectedText());
        QCOMPARE(tab->diveComputer()->itemIndex(), int(RetrieveTab::dcX1));

        MountedVolume volume;
        if (const QString why = volume.mount(); !why.isEmpty())
            QSKIP(qPrintable(why));
        QTRY_COMPARE(tab->stateLabel()->text(), DeviceWatch::volumeFoundText(volume.mountPoint()));
        QCOMPARE(tab->diveComputer()->itemIndex(), int(RetrieveTab::dcDR5));
        QVERIFY(tab->startButton()->isEnabled());
        QVERIFY(!tab->abortButton()->isEnabled()); // nothing started
        QVERIFY(tab->memoLines().isEmpty());
        QCOMPARE(QDir(m_home->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
    }

    void runningSessionKeepsTheTab()
    {
        // An X1 session on a serial port that never answers runs until stopped.
        const int master = posix_openpt(O_RDWR | O_NOCTTY);
        QVERIFY(master >= 0 && grantpt(master) == 0 && unlockpt(master) == 0);
        const QString port = QString::fromLocal8Bit(ptsname(master));
        QTemporaryDir dir;
        FakeSysfs sysfs(dir.filePath(QStringLiteral("sys")));
        {
            TFDLManager window({QStringLiteral("--port=") + port});
            RetrieveTab *tab = window.retrieveTab();
            DeviceWatch *watch = tab->watchDevices({.sysfsRoot = sysfs.root()});
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            tab->diveComputer()->setItemIndex(RetrieveTab::dcX1);
            tab->RadioGroupDiveCompClick(RetrieveTab::dcX1);
            tab->ButtonBeginClick();
            QTRY_VERIFY(tab->abortButton()->isEnabled());

            QSignalSpy connected(watch, &DeviceWatch::x1Connected);
            sysfs.addBridge(QStringLiteral("1-1"), 0xEA61, QStringLiteral("cp210x"));
            QVERIFY(connected.wait(5000));
            QVERIFY(tab->abortButton()->isEnabled()); // still running
            QVERIFY(tab->stateLabel()->text() != DeviceWatch::attachmentConnectedText());
            MessageBox::setNextAnswer(QMessageBox::Ok);
            tab->ButtonStopDodozavirurClick();
        }
        ::close(master);
    }

    void cliWatchPrintsTheArrival()
    {
        QProcess watch;
        watch.start(QStringLiteral(NRDLM_CLI_PATH), {QStringLiteral("watch")});
        QVERIFY(watch.waitForStarted());
        // Ready once it says so: what is mounted then is not told.
        QByteArray said;
        QTRY_VERIFY2((said += watch.readAllStandardError()).contains("watching for devices"),
                     said.constData());
        MountedVolume volume;
        if (const QString why = volume.mount(); !why.isEmpty()) {
            watch.kill();
            watch.waitForFinished();
            QSKIP(qPrintable(why));
        }
        QByteArray out;
        QTRY_VERIFY((out += watch.readAllStandardOutput()).contains('\n'));
        QCOMPARE(QString::fromUtf8(out), DeviceWatch::volumeFoundText(volume.mountPoint()) + u'\n');
        watch.terminate();
        QVERIFY(watch.waitForFinished());
    }

private:
    std::unique_ptr<TestHome> m_home;
};

QTEST_MAIN(DeviceArrivalTest)
#include "DeviceArrivalTest.moc"
