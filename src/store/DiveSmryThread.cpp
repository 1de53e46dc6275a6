/*
 * Runs the summary rebuild on a worker thread and tracks whether the cache is missing, building,
 * stale or current. SummaryCache owns the records and at most one TDiveSmryThread. Its startBuild
 * replaces a finished thread, connects that thread's signals back through queued connections and
 * starts it. The thread's Execute saves and signals only when a rebuild ran to completion.
 * ensureCurrent strings these together: it drops a stale cache, builds if needed, waits, then
 * loads.
 */
#include "DiveSmryThread.h"

#include "Settings.h"
#include "SettingsKeys.h"

TDiveSmryThread::TDiveSmryThread(SummaryRecords &records, SummaryBuilder build, QObject *parent)
    : QThread(parent), m_records(records), m_build(std::move(build))
{}

TDiveSmryThread::~TDiveSmryThread()
{
    // Interrupting before waiting lets a running rebuild stop early, so destruction does not block
    // until the rebuild ends.
    requestInterruption();
    wait();
}

void TDiveSmryThread::startBuild()
{
    // This is set before start, so building() is already true on return and a second builder
    // cannot be started in between.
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
        const QStringList names = SummaryDiveNames(m_records.storeFolder());
        // The rebuild polls the interruption flag. A false result means it stopped early, and then
        // nothing is saved or signalled.
        const bool complete = m_records.rebuild(names, m_build, [this] { return isInterruptionRequested(); });
        if (complete) {
            if (QString error; !m_records.save(&error))
                Q_EMIT summaryNotSaved(error);
            Q_EMIT summaryBuilt();
        }
    } catch (...) {
        // Nothing may leave the thread; an unfinished build simply reports nothing.
    }
    // This is cleared last, also after an exception, so building() turns false only when the
    // thread has nothing left to do.
    m_building.store(false);
}

SummaryCache::SummaryCache(QString storeFolder, QObject *parent)
    : QObject(parent), m_records(std::move(storeFolder))
{}

SummaryCache::~SummaryCache() = default; // the builder's destructor stops it and waits

SummaryCache::State SummaryCache::state() const
{
    if (building())
        return State::Building;
    if (m_stale)
        return State::Stale;
    return m_records.fileExists() ? State::Current : State::Missing;
}

bool SummaryCache::building() const
{
    return m_builder && m_builder->building();
}

void SummaryCache::markStale()
{
    m_stale = true;
    Q_EMIT staleMarked();
}

bool SummaryCache::staleMarkStored(const Settings &settings)
{
    return settings.valueExists(SettingsKeys::kRebuildDetailsReqd);
}

void SummaryCache::storeStaleMark(Settings &settings, bool stale)
{
    if (stale)
        settings.writeBool(SettingsKeys::kRebuildDetailsReqd, true);
    else
        settings.deleteValue(SettingsKeys::kRebuildDetailsReqd);
}

void SummaryCache::saveStaleMark(Settings &settings) const
{
    // A build still running counts as stale, because an unfinished build leaves no complete cache.
    storeStaleMark(settings, m_stale || building());
}

bool SummaryCache::startBuild(QObject *context, std::function<void()> onBuilt, SummaryBuilder build,
                              std::function<void(const QString &error)> onNotSaved)
{
    if (building())
        return false;
    m_builder.reset(); // a finished builder; its destructor waits for the thread to end
    m_builder =
        std::make_unique<TDiveSmryThread>(m_records, build ? std::move(build) : m_records.fileBuilder());
    // This is connected before onBuilt, so for receivers on the same thread the cache is already
    // current when onBuilt runs.
    connect(m_builder.get(), &TDiveSmryThread::summaryBuilt, this, &SummaryCache::markCurrent,
            Qt::QueuedConnection);
    if (context && onBuilt)
        connect(m_builder.get(), &TDiveSmryThread::summaryBuilt, context, std::move(onBuilt),
                Qt::QueuedConnection);
    if (context && onNotSaved)
        connect(m_builder.get(), &TDiveSmryThread::summaryNotSaved, context, std::move(onNotSaved),
                Qt::QueuedConnection);
    m_builder->startBuild();
    return true;
}

bool SummaryCache::waitForBuild(int milliseconds)
{
    if (building())
        m_builder->wait(QDeadlineTimer(milliseconds));
    return !building();
}

void SummaryCache::stopBuild()
{
    if (!building())
        return;
    m_builder->requestInterruption();
    if (m_builder->isRunning())
        m_builder->setPriority(QThread::HighPriority);
    m_builder->wait(QDeadlineTimer(2000));
}

SummaryCache::Outcome SummaryCache::ensureCurrent(const Wait &wait, QString *error)
{
    switch (state()) {
    case State::Stale:
        m_records.reset();
        if (m_records.fileExists()) // a file that cannot go is read as it is
            break;
        [[fallthrough]];
    case State::Missing:
        startBuild(wait.context, {}, {}, wait.onNotSaved);
        break;
    case State::Building:
    case State::Current:
        break;
    }
    if (building()) {
        if (wait.busy)
            wait.busy(true);
        waitForBuild(wait.milliseconds);
        if (wait.busy)
            wait.busy(false);
    }
    if (building()) {
        if (wait.stillBuilding)
            wait.stillBuilding();
        // stillBuilding may itself have waited for the build, so building is checked again.
        if (building())
            return Outcome::Building;
    }
    QString readError;
    // A load that fails without giving a reason still counts as Current; only a reported read
    // error gives Failed.
    if (!m_records.load(&readError) && !readError.isEmpty()) {
        if (error)
            *error = readError;
        return Outcome::Failed;
    }
    return Outcome::Current;
}
