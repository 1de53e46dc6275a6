/*
 * Drives the TDC-3 log dialog through its buttons, using scripted InputBox answers and a fresh
 * TestHome per test. The tests check which serials the dialog lists and what reaches the settings
 * file. With a local TdcCloudServer, they also check that a unit added in the dialog gets its
 * dives downloaded. Steps meant for the modal dialog go through prepareWith, which queues them on
 * the event loop before PrepareTDCSession opens the dialog. cleanup clears leftover answers and
 * the CA file override before dropping the home, so no test sees another's state.
 */
#include "TFTDCLogs.h"
#include "InputBox.h"
#include "ServerSettings.h"
#include "Settings.h"
#include "StoreFiles.h"
#include "TDCServerAddress.h"
#include "TDCSessionStart.h"
#include "TDCTokenStore.h"
#include "TTDCLogThread.h"
#include "TdcCloudServer.h"
#include "TestHome.h"

#include <QApplication>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

namespace {

// Collects the texts shown in the serial list in row order, so tests compare what the user sees
// with the dialog's own lists.
QStringList listed(const TFTDCLogs &dialog)
{
    QStringList items;
    for (int i = 0; i < dialog.ListBoxSN->count(); ++i)
        items.append(dialog.ListBoxSN->item(i)->text());
    return items;
}

// Runs the step on the dialog once PrepareTDCSession has shown it.
std::unique_ptr<TTDCLogThread> prepareWith(QWidget *window, std::function<void(TFTDCLogs &)> step)
{
    // A zero-delay single shot fires only once an event loop runs, which here is the loop of the
    // modal dialog PrepareTDCSession opens; queuing it before the call is what lets the step reach
    // the dialog.
    QTimer::singleShot(0, [step] {
        auto *dialog = qobject_cast<TFTDCLogs *>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        step(*dialog);
    });
    return PrepareTDCSession(window);
}

} // namespace

class TFTDCLogsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each test gets its own TestHome, so settings and store files start out absent.
    void init() { m_home = std::make_unique<TestHome>(); }
    void cleanup()
    {
        // Answers a test left unconsumed and the CA file set for the cloud test are cleared before
        // the home goes, so neither carries into the next test.
        InputBox::setNextAnswers({});
        ServerSettings::setCaFileForThisRun(QString());
        m_home.reset();
    }

    // Each row gives the serial typed in the first box, the name typed in the second, and the
    // serial expected in the list. Eight digits gain a hyphen (18030022 becomes 1803-0022) and an
    // extra digit is cut off. A zero group, letters, too few digits or the name Anne add nothing.
    void addingAUnitAppliesTheHyphenRule_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("added"); // empty: nothing is added
        QTest::newRow("eight digits") << "18030022"
                                      << "Ann Lee"
                                      << "1803-0022";
        QTest::newRow("with hyphen") << "1803-0022"
                                     << "Ann Lee"
                                     << "1803-0022";
        QTest::newRow("one digit too many") << "1803-00221"
                                            << "Ann Lee"
                                            << "1803-0022";
        QTest::newRow("zeros") << "0000-0000"
                               << "Ann Lee"
                               << "";
        QTest::newRow("second group zero") << "1803-0000"
                                           << "Ann Lee"
                                           << "";
        QTest::newRow("letters") << "18a3-0022"
                                 << "Ann Lee"
                                 << "";
        QTest::newRow("too short") << "1803-22"
                                   << "Ann Lee"
                                   << "";
        QTest::newRow("name of four") << "1803-0022"
                                      << "Anne"
                                      << "";
    }

    void addingAUnitAppliesTheHyphenRule()
    {
        QFETCH(QString, typed);
        QFETCH(QString, name);
        QFETCH(QString, added);
        TFTDCLogs dialog;
        dialog.show();
        // The two answers are taken in order, first by the serial box and then by the name box
        // that ButtonAdd opens.
        InputBox::setNextAnswers({typed, name});
        dialog.ButtonAdd->click();
        QCOMPARE(listed(dialog), added.isEmpty() ? QStringList() : QStringList{added});
        // units must mirror the list exactly, usernames holds the name only when a unit was
        // accepted, and NewTokenNeeded is set just when one was.
        QCOMPARE(dialog.units, listed(dialog));
        QCOMPARE(dialog.usernames, added.isEmpty() ? QStringList() : QStringList{name});
        QCOMPARE(dialog.NewTokenNeeded, !added.isEmpty());
        // Several units may be added in one showing.
        QVERIFY(dialog.ButtonAdd->isEnabled());
        // Rejecting the dialog must write nothing; the settings file must not even exist
        // afterwards.
        dialog.reject();
        QVERIFY(!QFile::exists(Settings::filePath()));
    }

    void cancellingTheFirstBoxAsksNothingMore()
    {
        TFTDCLogs dialog;
        dialog.show();
        // nullopt plays the user cancelling the serial box; only that first prompt may then have
        // been asked.
        InputBox::setNextAnswers({std::nullopt});
        dialog.ButtonAdd->click();
        QCOMPARE(InputBox::prompts(),
                 QList<QString>{QStringLiteral("Enter the TDC-3 s/n?   eg.  \"1803-0022\"")});
        QCOMPARE(dialog.ListBoxSN->count(), 0);
    }

    void listsTheStoredUnitsAndDeleteAllForgetsThem()
    {
        {
            Settings settings = Settings::openForWriting();
            settings.writeString(QStringLiteral("Logtoken"),
                                 QStringLiteral("0123456789abcdef0123456789abcdef"));
            // Three serial keys are stored, but only sn_1 and sn_3 are expected in the list; sn_11
            // must not appear.
            settings.writeString(QStringLiteral("TDC-3_sn_1"), QStringLiteral("1803-0022"));
            settings.writeString(QStringLiteral("TDC-3_sn_3"), QStringLiteral("1803-0031"));
            settings.writeString(QStringLiteral("TDC-3_sn_11"), QStringLiteral("1803-0099"));
        }
        TFTDCLogs dialog;
        dialog.show();
        QCOMPARE(listed(dialog), QStringList({QStringLiteral("1803-0022"), QStringLiteral("1803-0031")}));
        // With units stored, Add is disabled and Delete enabled; after Delete the two states swap.
        QVERIFY(!dialog.ButtonAdd->isEnabled());
        QVERIFY(dialog.ButtonDelete->isEnabled());

        dialog.ButtonDelete->click();
        QCOMPARE(dialog.ListBoxSN->count(), 0);
        QVERIFY(dialog.ButtonAdd->isEnabled());
        QVERIFY(!dialog.ButtonDelete->isEnabled());
        // Delete must remove the token and the two listed serial keys from the settings.
        const std::optional<Settings> settings = Settings::openForReading();
        for (const char *name : {"Logtoken", "TDC-3_sn_1", "TDC-3_sn_3"})
            QVERIFY2(!settings->valueExists(QString::fromLatin1(name)), name);
    }

    void okWithoutUnitsOrTokenStartsNothing()
    {
        QWidget window;
        // OK with no unit added and no stored token yields no thread and leaves no settings file.
        QVERIFY(!prepareWith(&window, [](TFTDCLogs &dialog) { dialog.ButtonOK->click(); }));
        QVERIFY(!QFile::exists(Settings::filePath()));
    }

    void aUnitAddedInTheDialogGetsItsDivesFromTheCloud()
    {
        // The local cloud holds one dive for 1803-0022; the CA file and base URL send the thread's
        // requests there.
        TdcCloudServer cloud;
        cloud.addDive(QStringLiteral("1803-0022"), 1, TdcContainerBuilder::exampleDive(1));
        ServerSettings::setCaFileForThisRun(cloud.caFile());
        TDCServerAddress::setBase(cloud.baseUrl());

        QWidget window;
        // Adding the unit as eight digits and pressing OK in the same showing must hand back a
        // thread that fetches its dives.
        std::unique_ptr<TTDCLogThread> thread = prepareWith(&window, [](TFTDCLogs &dialog) {
            InputBox::setNextAnswers({QStringLiteral("18030022"), QStringLiteral("Ann Lee")});
            dialog.ButtonAdd->click();
            dialog.ButtonOK->click();
        });
        QVERIFY(thread);
        QStringList lines;
        int opened = 0, closed = 0;
        // The connection is queued, so the lambda runs on this thread once events are processed.
        // Null lines mark session state changes and are counted rather than kept.
        connect(
            thread.get(), &TTDCLogThread::transferMessage, this,
            [&](const QString &line, SessionState state) {
                if (!line.isNull())
                    lines.prepend(line.trimmed()); // the memo shows the newest line first
                opened += line.isNull() && state == SessionState::Open;
                closed += line.isNull() && state == SessionState::Closed;
            },
            Qt::QueuedConnection);
        QSignalSpy finished(thread.get(), &QThread::finished);
        // The thread runs without its waits, so the import ends within the 20-second limit.
        thread->setWaitsForTesting(false);
        thread->start();
        QVERIFY(finished.wait(20000));
        // Delivers the queued transferMessage signals still pending after finished, so lines and
        // counters are complete before they are checked.
        QCoreApplication::processEvents();
        QCOMPARE(lines.first(), QStringLiteral("Finished import."));
        QVERIFY(lines.contains(QStringLiteral("Imported dive: 1803-0022_001")));
        // Two sessions each open and close during the run, and the name typed in the dialog is
        // registered with the cloud just once.
        QCOMPARE(opened, 2);
        QCOMPARE(closed, 2);
        QCOMPARE(cloud.registeredNames(), QStringList{QStringLiteral("Ann Lee")});
        QCOMPARE(StoreFiles::diveNames(m_home->folders().storeFolder).size(), 1);
        QCOMPARE(TDCListedSerials(), QStringList{QStringLiteral("1803-0022")});
    }

private:
    std::unique_ptr<TestHome> m_home;
};

QTEST_MAIN(TFTDCLogsTest)
#include "TFTDCLogsTest.moc"
