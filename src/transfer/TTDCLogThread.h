#pragma once

#include "TransferSession.h"

#include <QString>
#include <QStringList>

// One TDC-3 cloud session: registration (when units were added) and then retrieval of the new dives
// of every registered unit, split into sealed dive files and configuration files in the store.
// Runs once; reports only through its signals. Status lines carry SessionState::None; each HTTP
// transfer reports SessionState::Open when it begins and SessionState::Closed when it ends.
class TTDCLogThread : public TransferSession
{
    Q_OBJECT
public:
    explicit TTDCLogThread(QObject *parent = nullptr);
    ~TTDCLogThread() override;

    // Register first with this query, then retrieve the dives of these units.
    void setRegistration(const QString &query, const QStringList &units);
    // Retrieve with a stored token.
    void setRetrieval(const QString &token, const QStringList &units);
    // Tests leave out the 4-second waits after a logon, an import and an error.
    void setWaitsForTesting(bool enabled) { m_waits = enabled; }

Q_SIGNALS:
    // The session met an error; the window beeps.
    void beep();

protected:
    void run() override;

private:
    void Execute();
    bool Pass(); // true: run another pass (retrieval after a registration)
    void postLine(const QString &line);
    void postError(const QString &line);
    // The first error is what the session's end reports.
    void noteError(const QString &line);
    void wait4Seconds();

    QString TDCLog_query;
    QString Token;
    bool Regmode = false;
    QStringList units;
    QStringList ImportStatus;

    bool m_waits = true;
    QString m_firstError;
    bool m_registered = false;
    int m_divesImported = 0;
};
