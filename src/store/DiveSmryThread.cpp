#include "DiveSmryThread.h"

#include "Folders.h"

#include <memory>

namespace {

// Owns the builder for the whole run; at exit a builder still working is stopped and waited for.
struct BuilderHolder
{
    std::unique_ptr<TDiveSmryThread> thread;
    ~BuilderHolder()
    {
        if (thread) {
            thread->requestInterruption();
            thread->wait();
        }
    }
};

BuilderHolder &holder()
{
    static BuilderHolder instance;
    return instance;
}

} // namespace

TDiveSmryThread::TDiveSmryThread(SummaryBuilder build, QObject *parent)
    : QThread(parent), m_build(std::move(build))
{}

TDiveSmryThread::~TDiveSmryThread()
{
    requestInterruption();
    wait();
}

void TDiveSmryThread::startBuild()
{
    m_building.store(true);
    start(QThread::LowPriority);
}

void TDiveSmryThread::run()
{
    Execute();
}

void TDiveSmryThread::Execute()
{
    try {
        const QStringList names = SummaryDiveNames(Folders::current().storeFolder);
        const bool complete =
            RebuildSummaryCache(names, m_build, [this] { return isInterruptionRequested(); });
        if (complete) {
            if (QString error; !SaveSummaryCache(&error))
                Q_EMIT summaryNotSaved(error);
            Q_EMIT summaryBuilt();
        }
    } catch (...) {
        // Nothing may leave the thread; an unfinished build simply reports nothing.
    }
    m_building.store(false);
}

bool StartSummaryBuild(QObject *window, std::function<void()> onBuilt, SummaryBuilder build,
                       std::function<void(const QString &error)> onNotSaved)
{
    BuilderHolder &h = holder();
    if (h.thread && h.thread->building())
        return false;
    h.thread.reset(); // a finished builder; its destructor waits for the thread to end
    h.thread = std::make_unique<TDiveSmryThread>(std::move(build));
    if (window && onBuilt)
        QObject::connect(h.thread.get(), &TDiveSmryThread::summaryBuilt, window, std::move(onBuilt),
                         Qt::QueuedConnection);
    if (window && onNotSaved)
        QObject::connect(h.thread.get(), &TDiveSmryThread::summaryNotSaved, window, std::move(onNotSaved),
                         Qt::QueuedConnection);
    h.thread->startBuild();
    return true;
}

bool SummaryBuildRunning()
{
    const BuilderHolder &h = holder();
    return h.thread && h.thread->building();
}

bool WaitForSummaryBuild(int milliseconds)
{
    BuilderHolder &h = holder();
    if (h.thread && h.thread->building())
        h.thread->wait(QDeadlineTimer(milliseconds));
    return !SummaryBuildRunning();
}

void StopSummaryBuild()
{
    BuilderHolder &h = holder();
    if (!h.thread || !h.thread->building())
        return;
    h.thread->requestInterruption();
    if (h.thread->isRunning())
        h.thread->setPriority(QThread::HighPriority);
    h.thread->wait(QDeadlineTimer(2000));
}
