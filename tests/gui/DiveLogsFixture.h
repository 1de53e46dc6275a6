/*
 * Shared setup for the dive list tests: each test gets a fresh TestHome, and the helpers fill its
 * store with empty or real dive files and a summary cache. installOpener replaces the list's
 * dive-window opener with one that records each request in m_opened and returns a plain widget
 * kept in m_windows, so tests can inspect what the list asked to open. setUpHome must run before
 * any helper that reaches m_home, and tearDownHome deletes the windows still alive before the home
 * goes.
 */
#pragma once

// What the tests of the dive list, its dialogs and its dive windows share: a store in a fresh home,
// an opener that stands in for the dive window, and small finders.
#include "CalibrationPage.h"
#include "DetailsModel.h"
#include "DiveFileBuilder.h"
#include "DiveLoader.h"
#include "DiveLogsPage.h"
#include "DiveLogsTab.h"
#include "DiveSmryThread.h"
#include "IniFile.h"
#include "MessageBox.h"
#include "PO2Calibration.h"
#include "PageControl.h"
#include "PdeData.h"
#include "Settings.h"
#include "SummaryRecords.h"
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
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <memory>

inline const QString kMap = QStringLiteral("sn_map.ini");
inline const QString kAliases = QStringLiteral("FILENAME_ALIAS");

inline QStringList lines(QListWidget *list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->item(i)->text();
    return texts;
}

// Only visible TFDive top-level windows count, so hidden ones left from earlier steps are skipped.
inline QList<TFDive *> diveWindows()
{
    QList<TFDive *> windows;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *dive = qobject_cast<TFDive *>(w); dive && dive->isVisible())
            windows.append(dive);
    return windows;
}

// Returns the first button whose caption matches exactly, or null.
inline QPushButton *buttonWithText(const QWidget *w, const QString &text)
{
    for (QPushButton *b : w->findChildren<QPushButton *>())
        if (b->text() == text)
            return b;
    return nullptr;
}

inline QPushButton *button(const QWidget &w, const char *name)
{
    return w.findChild<QPushButton *>(QLatin1String(name));
}

// Clears the selection first, so afterwards exactly the given rows are selected; every row must
// exist in the list.
inline void select(QListWidget *list, std::initializer_list<int> rows)
{
    list->clearSelection();
    for (int r : rows)
        list->item(r)->setSelected(true);
}

// DiveLength is kept as a fraction of a day: 3600 seconds give 3600/86400 ≈ 0.0417. DiveDate moves
// with the number, so record 3 has date 42003.
inline DiveSummaryRecord summary(const char *name, int number, double lengthSeconds, float depth)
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

// Each test starts from an empty store in a fresh home.
class DiveLogsFixture
{
protected:
    std::unique_ptr<TestHome> m_home;
    QList<DiveViewRequest> m_opened;
    QList<QPointer<QWidget>> m_windows;

    QString store(const char *name) const { return m_home->storeFile(QString::fromLatin1(name)); }

    void dives(std::initializer_list<const char *> names)
    {
        // Empty .nrdive files, for tests that only look at the names the list shows.
        for (const char *n : names)
            QVERIFY(TestFiles::touch(store(n) + QStringLiteral(".nrdive")));
    }

    // divesmry.dat of the store holding these records, as an earlier run left it.
    bool saveSummaries(const QList<DiveSummaryRecord> &records) const
    {
        SummaryRecords cache(m_home->folders().storeFolder);
        for (const DiveSummaryRecord &r : records)
            cache.addRecord(r);
        return cache.save();
    }

    // Stands in for the dive window: a plain top-level widget the list can find again.
    void installOpener(TFDLManager &window)
    {
        // Each request is appended before its widget is made, so m_opened keeps the order in which
        // the list asked. WA_DeleteOnClose lets a closed widget go, and its QPointer in m_windows
        // then turns null.
        window.diveLogs()->diveWindows().setOpener([this](const DiveViewRequest &request) {
            m_opened.append(request);
            auto *w = new QWidget;
            w->setAttribute(Qt::WA_DeleteOnClose);
            w->setWindowTitle(request.Caption);
            m_windows.append(w);
            return w;
        });
    }

    // Real dive files and the program's own dive windows.
    QStringList realDives(int count)
    {
        QStringList paths;
        for (int n = 1; n <= count; ++n) {
            X1LogBuilder log;
            log.gas({.n2 = 79}).diveNumber(n);
            // Depth rises by 10·n cm per sample to a peak of 590·n cm at samples 59 and 60 (5.9 m
            // for dive 1), then falls back the same way.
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

    void setUpHome()
    {
        m_home = std::make_unique<TestHome>();
        m_opened.clear();
        m_windows.clear();
        // Marks the one-time sweep of older dives as done, so a test meets the sweep only when it
        // writes this setting back to false.
        Settings::openForWriting().writeBool(QStringLiteral("OldDivesSearched"), true);
    }
    void tearDownHome()
    {
        // Deleting through the QPointers skips widgets that already closed, since their pointers
        // are null by then.
        for (const QPointer<QWidget> &w : m_windows)
            delete w.data();
        m_home.reset();
    }
};
