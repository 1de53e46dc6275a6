#pragma once

#include <QString>
#include <QStringList>
#include <QThread>

#include <atomic>

// What the thread reports to the main window with its lines.
enum TTDCMessage {
    tdcConnectionOpen = 2,   // the HTTP client began a transfer
    tdcConnectionClosed = 7, // the HTTP client ended a transfer
    tdcLine = 8,             // a status line
};

// One TDC-3 cloud session: registration (when units were added) and then retrieval of the new dives
// of every registered unit, split into sealed dive files and configuration files in the store.
// Runs once; reports only through its signals.
class TTDCLogThread : public QThread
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

    // Read only after the thread has finished.
    bool ErrorPosted() const { return m_errorPosted; }
    bool Registered() const { return m_registered; }
    int DivesImported() const { return m_divesImported; }

Q_SIGNALS:
    // A status line (message tdcLine) or, with a null line, tdcConnectionOpen / tdcConnectionClosed.
    void transferMessage(const QString &line, int message);
    // The session met an error; the window beeps.
    void beep();

protected:
    void run() override;

private:
    void Execute();
    bool Pass(); // true: run another pass (retrieval after a registration)
    void postLine(const QString &line);
    void postError(const QString &line);
    void wait4Seconds();

    QString TDCLog_query;
    QString Token;
    bool Regmode = false;
    QStringList units;
    QStringList ImportStatus;

    bool m_waits = true;
    bool m_errorPosted = false;
    bool m_registered = false;
    int m_divesImported = 0;
};
