#pragma once

#include "VDBUploadRun.h"

#include <QThread>

// The online dive database upload on a worker thread, one step below normal priority. What the run
// wants shown arrives as signals; connect them queued to the windows. Destroying the thread stops
// the run and waits for it.
class TVDBThread : public QThread
{
    Q_OBJECT

public:
    explicit TVDBThread(VDBUploadRun::Options options, QObject *parent = nullptr);
    ~TVDBThread() override;

    // Ends the running request and the run (the progress window's "Cancel").
    void StopVDBUpload();
    // Valid once finished() has arrived.
    VDBUploadRun::Outcome outcome() const { return m_outcome; }
    QString defaultSubmitPage() const { return m_run.defaultSubmitPage(); }

Q_SIGNALS:
    void showProgress();
    void status(const QString &text);
    void position(int percent);
    void closeProgress();
    void beep();

protected:
    void run() override;

private:
    void Execute();

    VDBUploadRun m_run;
    VDBUploadRun::Outcome m_outcome = VDBUploadRun::Outcome::Failed;
};
