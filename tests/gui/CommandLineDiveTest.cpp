#include "DiveFileBuilder.h"
#include "DiveLogsTab.h"
#include "MessageBox.h"
#include "TFDLManager.h"
#include "TFDive.h"
#include "TestFiles.h"
#include "TestHome.h"
#include "X1LogBuilder.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <memory>

namespace {

// The dive windows the main window has open.
QList<TFDive *> diveWindows(const TFDLManager &window)
{
    QList<TFDive *> dives;
    for (QWidget *w : window.diveLogs()->diveWindows().openWindows())
        if (auto *dive = qobject_cast<TFDive *>(w))
            dives.append(dive);
    return dives;
}

// A real X1 dive written into the folder; its path.
QString diveIn(const QString &folder, int depthCm)
{
    X1LogBuilder log;
    log.gas({.n2 = 79}).diveNumber(4);
    for (int i = 0; i < 60; ++i)
        log.sample({.depthCm = depthCm * std::min(i, 59 - i)});
    QDir().mkpath(folder);
    return log.diveFile()
        .serial(QStringLiteral("00012345"))
        .diveNumber(4)
        .date(QDate(2024, 5, 9))
        .writeTo(folder);
}

// The dive files of the store, and what a copy might leave behind.
qsizetype storedDiveFiles()
{
    return QDir(Folders::current().storeFolder)
        .entryList({QStringLiteral("*.nrdive"), QStringLiteral("*.part")}, QDir::Files | QDir::Hidden)
        .size();
}

// A box shown meanwhile replaces this text.
const QString kNoBox = QStringLiteral("no box yet");
void markNoBox()
{
    MessageBox::setNextAnswer(QMessageBox::Ok);
    MessageBox::show(nullptr, QMessageBox::Information, kNoBox);
}

} // namespace

// A dive file double-clicked outside the store, such as an e-mail attachment.
class CommandLineDiveTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_home = std::make_unique<TestHome>();
        markNoBox();
    }
    void cleanup() { m_home.reset(); }

    void isCopiedIntoTheStoreOnceAndViewed()
    {
        const QString mailed = diveIn(m_home->path() + QStringLiteral("/Mail/"), 30);
        const QString stored = m_home->storeFile(QFileInfo(mailed).fileName());
        MessageBox::setNextAnswer(QMessageBox::Yes);
        {
            TFDLManager window({mailed});
            window.show();
            QTRY_COMPARE(diveWindows(window).size(), 1);
            QVERIFY(MessageBox::lastText().startsWith(QStringLiteral("Copy the dive into the store|")));
            QCOMPARE(diveWindows(window).first()->DiveFile, stored);
            QCOMPARE(TestFiles::read(stored), TestFiles::read(mailed));
        }

        // Opened again: nothing asked, the stored dive is viewed and its file left alone.
        const QDateTime old(QDate(2001, 2, 3), QTime(4, 5, 6), Qt::UTC);
        {
            QFile file(stored);
            QVERIFY(file.open(QIODevice::ReadWrite) &&
                    file.setFileTime(old, QFileDevice::FileModificationTime));
        }
        markNoBox();
        MessageBox::setNextAnswer(QMessageBox::No); // would decline a copy, so no window would open
        TFDLManager window({mailed});
        window.show();
        QTRY_COMPARE(diveWindows(window).size(), 1);
        QCOMPARE(MessageBox::lastText(), kNoBox);
        MessageBox::show(nullptr, QMessageBox::Information, QString()); // takes the unused answer back
        QCOMPARE(diveWindows(window).first()->DiveFile, stored);
        QCOMPARE(QFileInfo(stored).lastModified().toUTC(), old);
        QCOMPARE(storedDiveFiles(), 1);
    }

    void isNotCopiedWhenRefused_data()
    {
        QTest::addColumn<int>("storedDepth");  // 0: no dive of that name stored
        QTest::addColumn<int>("mailedDepth");  // 0: a file that is no dive
        QTest::addColumn<int>("answer");       // to the copy question
        QTest::addColumn<QString>("boxStart"); // of the box shown last
        QTest::newRow("declined") << 0 << 30 << int(QMessageBox::No) << "Copy the dive into the store|";
        QTest::newRow("other dive of that name")
            << 20 << 30 << int(QMessageBox::Ok)
            << "Dive file not copied|The dive store already holds a different";
        QTest::newRow("not a dive") << 0 << 0 << int(QMessageBox::Ok) << "Cannot open the dive file|";
    }
    void isNotCopiedWhenRefused()
    {
        QFETCH(int, storedDepth);
        QFETCH(int, mailedDepth);
        QFETCH(int, answer);
        QFETCH(QString, boxStart);
        const QString mail = m_home->path() + QStringLiteral("/Mail/");
        QString mailed = diveIn(mail, std::max(mailedDepth, 1));
        if (mailedDepth == 0)
            QVERIFY(TestFiles::write(mailed, "not a dive at all"));
        const QString stored = m_home->storeFile(QFileInfo(mailed).fileName());
        QByteArray storedBytes;
        if (storedDepth) {
            diveIn(m_home->folders().storeFolder, storedDepth);
            storedBytes = TestFiles::read(stored);
        }
        MessageBox::setNextAnswer(QMessageBox::StandardButton(answer));
        TFDLManager window({mailed});
        window.show();
        QTRY_VERIFY(MessageBox::lastText().startsWith(boxStart));
        QCoreApplication::processEvents();
        QVERIFY(diveWindows(window).isEmpty());
        QCOMPARE(QFile::exists(stored), storedDepth != 0);
        QCOMPARE(TestFiles::read(stored), storedBytes);
        QCOMPARE(storedDiveFiles(), storedDepth ? 1 : 0);
    }

private:
    std::unique_ptr<TestHome> m_home;
};

QTEST_MAIN(CommandLineDiveTest)
#include "CommandLineDiveTest.moc"
