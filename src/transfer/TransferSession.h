#pragma once

#include "SessionResults.h"

#include <QString>
#include <QThread>

#include <atomic>

// Where a session stands, as the window shows it. Never stored or sent: only the window and the
// command line read it.
enum class SessionState {
    None,         // no state to show (diagnostic lines, cloud status lines)
    Started,      // "Started process"
    Open,         // "Connection Open"
    Handshaking,  // "Performing handshake"
    GettingData,  // "Getting data"
    GettingDives, // "Getting dives..."
    Closed,       // the connection closed
};

// What every transfer session thread (X1, DR5/VUR, TDC-3) shares: its lines and states, and the one
// signal that hands over its results once it has ended.
class TransferSession : public QThread
{
    Q_OBJECT
public:
    SessionState state() const { return m_state.load(); }

Q_SIGNALS:
    // A line to show (with the state the window shows beside it) or, with a null line, a state report.
    void transferMessage(const QString &line, SessionState state);
    // The last signal of a session: what it leaves behind.
    void sessionEnded(const SessionResults &results);

protected:
    using QThread::QThread;
    void setState(SessionState state) { m_state = state; }

private:
    std::atomic<SessionState> m_state{SessionState::None};
};
