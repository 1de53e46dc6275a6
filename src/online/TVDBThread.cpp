/*
 * Runs a VDB upload on a low-priority thread and forwards the run's callbacks as signals.
 * Destroying the thread stops the run, then waits for it to finish.
 */
#include "TVDBThread.h"

TVDBThread::TVDBThread(VDBUploadRun::Options options, QObject *parent)
    : QThread(parent),
      m_run(std::move(options),
            {[this] { Q_EMIT showProgress(); }, [this](const QString &text) { Q_EMIT status(text); },
             [this](int percent) { Q_EMIT position(percent); }, [this] { Q_EMIT closeProgress(); },
             [this] {
                 Q_EMIT beep();
             }})
{}

TVDBThread::~TVDBThread()
{
    // The stop is requested before wait, so the destructor does not block on a run that was never
    // told to end.
    StopVDBUpload();
    wait();
}

void TVDBThread::StopVDBUpload()
{
    m_run.stop();
    requestInterruption();
}

void TVDBThread::run()
{
    setPriority(QThread::LowPriority);
    Execute();
}

void TVDBThread::Execute()
{
    try {
        m_outcome = m_run.Execute();
    } catch (...) {
        // Nothing leaves the thread; the dives not marked are offered by the next run.
        m_outcome = VDBUploadRun::Outcome::Failed;
    }
}
