#pragma once

#include "SummaryRecords.h"

#include <QObject>
#include <QThread>

#include <atomic>
#include <functional>
#include <memory>

// Rebuilds the dive summary records in the background, at lower priority, from every dive of their
// store folder. The records must outlive the thread.
class TDiveSmryThread : public QThread
{
    Q_OBJECT

public:
    TDiveSmryThread(SummaryRecords &records, SummaryBuilder build, QObject *parent = nullptr);
    ~TDiveSmryThread() override;

    // Set from the start until Execute has finished, also when it was asked to stop.
    bool building() const { return m_building.load(); }
    // Marks the builder as running before the thread exists, then starts it at lower priority.
    void startBuild();

Q_SIGNALS:
    // The cache is complete and saved; the details table counts as rebuilt.
    void summaryBuilt();
    // The cache is complete but its file could not be written (the old one stays); before summaryBuilt.
    void summaryNotSaved(const QString &error);

protected:
    void run() override;
    void Execute();

private:
    SummaryRecords &m_records;
    SummaryBuilder m_build;
    std::atomic<bool> m_building{false};
};

class Settings;

// Whether the details table can be shown from the summary cache, and the one builder that makes it
// so. It owns the records of its store folder, which the builder fills and the details table shows,
// and the answer to "is the table current?": missing (no cache file), building, stale (a store change
// since the last build) or current. The window has one; at its end a running builder is stopped and
// waited for.
class SummaryCache : public QObject
{
    Q_OBJECT

public:
    enum class State { Missing, Building, Stale, Current };

    explicit SummaryCache(QString storeFolder, QObject *parent = nullptr);
    ~SummaryCache() override;

    SummaryRecords &records() { return m_records; }
    const SummaryRecords &records() const { return m_records; }

    State state() const;
    bool stale() const { return m_stale; }
    bool building() const;
    // A store change: the next ensureCurrent drops the cache and builds it anew. Tells staleMarked.
    void markStale();
    // A complete build; also what a finished builder does.
    void markCurrent() { m_stale = false; }

    // The mark kept across runs: present when the last owner ended stale or mid-build.
    static bool staleMarkStored(const Settings &settings);
    static void storeStaleMark(Settings &settings, bool stale);
    void saveStaleMark(Settings &settings) const;

    // Starts the builder; false when it is already running. A complete build marks the cache current,
    // then context gets onBuilt (and onNotSaved before, when the file could not be written) queued.
    // Without build the records come from the store folder's dive files.
    bool startBuild(QObject *context, std::function<void()> onBuilt, SummaryBuilder build = {},
                    std::function<void(const QString &error)> onNotSaved = {});
    // Waits up to the given time for a running builder to finish; true when none is running then.
    bool waitForBuild(int milliseconds);
    // Asks a running builder to stop, raises its priority and waits up to 2 seconds.
    void stopBuild();

    struct Wait
    {
        int milliseconds = 0;                // how long a running build is worth waiting for
        std::function<void(bool)> busy;      // told true before that wait and false after it
        std::function<void()> stillBuilding; // the build outlived the wait; may let it finish
        QObject *context = nullptr;          // where onNotSaved arrives
        std::function<void(const QString &error)> onNotSaved;
    };
    enum class Outcome { Current, Building, Failed };
    // The one way to a current cache, for a window: a stale cache is dropped, a missing one is built
    // in the background and waited for; then the cache is read. Building when the build outlived the
    // wait and stillBuilding; Failed with the reason in error when the file cannot be read.
    Outcome ensureCurrent(const Wait &wait, QString *error);

Q_SIGNALS:
    void staleMarked();

private:
    SummaryRecords m_records;
    std::unique_ptr<TDiveSmryThread> m_builder; // after the records: it goes first
    bool m_stale = false;
};
