#include "DiveSmryThread.h"

#include "Folders.h"
#include "Settings.h"
#include "SettingsKeys.h"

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

SummaryCache::SummaryCache(QObject *parent) : QObject(parent) {}

SummaryCache::~SummaryCache() = default; // the builder's destructor stops it and waits

SummaryCache::State SummaryCache::state() const
{
    if (building())
        return State::Building;
    if (m_stale)
        return State::Stale;
    return SummaryFileExists() ? State::Current : State::Missing;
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
    storeStaleMark(settings, m_stale || building());
}

bool SummaryCache::startBuild(QObject *context, std::function<void()> onBuilt, SummaryBuilder build,
                              std::function<void(const QString &error)> onNotSaved)
{
    if (building())
        return false;
    m_builder.reset(); // a finished builder; its destructor waits for the thread to end
    m_builder = std::make_unique<TDiveSmryThread>(std::move(build));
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
        ResetSummaryCache();
        if (SummaryFileExists()) // a file that cannot go is read as it is
            break;
        [[fallthrough]];
    case State::Missing:
        startBuild(wait.context, {}, BuildSummary, wait.onNotSaved);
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
        if (building())
            return Outcome::Building;
    }
    QString readError;
    if (!LoadSummaryCache(&readError) && !readError.isEmpty()) {
        if (error)
            *error = readError;
        return Outcome::Failed;
    }
    return Outcome::Current;
}

bool SummaryCache::ensureCurrent(QString *error)
{
    return LoadOrBuildSummaryCache(error);
}
