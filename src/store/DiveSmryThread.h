#pragma once

#include "DiveSummary.h"

#include <QObject>
#include <QThread>

#include <atomic>
#include <functional>

// Rebuilds the dive summary cache in the background, at lower priority, from every dive of the store.
class TDiveSmryThread : public QThread
{
    Q_OBJECT

public:
    explicit TDiveSmryThread(SummaryBuilder build = BuildSummary, QObject *parent = nullptr);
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
    SummaryBuilder m_build;
    std::atomic<bool> m_building{false};
};

// The one builder of the process. The window gets summaryBuilt through a queued call of onBuilt, and
// summaryNotSaved through one of onNotSaved. False when a build is already running.
bool StartSummaryBuild(QObject *window, std::function<void()> onBuilt, SummaryBuilder build = BuildSummary,
                       std::function<void(const QString &error)> onNotSaved = {});
bool SummaryBuildRunning();
// Waits up to the given time for a running builder to finish; true when none is running then.
bool WaitForSummaryBuild(int milliseconds);
// Asks a running builder to stop, raises its priority and waits up to 2 seconds.
void StopSummaryBuild();
