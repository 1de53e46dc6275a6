#pragma once

#include "X1FlashImage.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QString>

#include <atomic>
#include <chrono>
#include <optional>
#include <thread>

// Faults the simulator can be told to make; page counters count down with each answer they spoil.
struct X1SimFaults
{
    QMap<int, int> badChecksum; // page -> times its checksum word is wrong
    QMap<int, int> shortPage;   // page -> times it is sent with 527 bytes, the checksum after a gap
    int shortPageGapMs = 2300;  // longer than the receiver's 2 s deadline
    int silenceAfterPages = -1; // answer this many page requests, then nothing until the session closes
    int hangUpAfterPages = -1;  // answer this many page requests, then close the pseudo-terminal
    int wrongAckTimes = 0;      // write acknowledgements that are not 0x11223344
    bool noStartSequence = false;
    bool garbageBeforeStart = false; // a chunk not beginning with 0xB1 before each start sequence
};

struct X1SimConfig
{
    QByteArray startText =
        "NEREON-X1 DATALOG 0102"; // sent after 0xB1; its last four characters are the version
    bool pace = false;            // 38400 baud, 10 bits a byte, both ways
    int beaconIntervalMs = 500;   // the start sequence repeats until a hello arrives
    X1SimFaults faults;
};

// An X1 attachment on a pseudo-terminal: announces itself with the start sequence, takes the hello,
// answers page requests from a flash image and takes the one page write. Runs on its own thread.
class X1Simulator
{
public:
    X1Simulator(X1FlashImage image, X1SimConfig config = {});
    ~X1Simulator();

    bool start(QString *error = nullptr); // opens the pseudo-terminal and starts serving
    void stop();
    QString slavePath() const { return m_slavePath; }

    // What happened, for tests.
    QList<int> requests() const;                // page numbers requested, in order
    QMap<int, QByteArray> writtenPages() const; // page -> 528 bytes received with a good checksum
    int sessions() const;                       // hellos accepted
    // When the simulator closed its side for the hangUpAfterPages fault; unset before that.
    std::optional<std::chrono::steady_clock::time_point> hungUpAt() const;
    qint64 bytesSent() const { return m_bytesSent; }
    qint64 bytesReceived() const { return m_bytesReceived; }

private:
    void serve();
    bool sendBytes(QByteArrayView bytes);
    void sendStartSequence();
    void answerPage(int page);
    void hangUp();
    void receiveUpload(int page, QByteArray &input);
    QByteArray readInput(int waitMs);

    X1FlashImage m_image;
    X1SimConfig m_config;
    int m_master = -1;
    int m_slave = -1;
    QString m_slavePath;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<qint64> m_bytesSent{0};
    std::atomic<qint64> m_bytesReceived{0};
    qint64 m_paceStartNs = 0;
    qint64 m_paceBytes = 0;

    mutable QMutex m_mutex;
    QList<int> m_requests;
    QMap<int, QByteArray> m_written;
    int m_sessions = 0;
    int m_pagesAnswered = 0;
    std::optional<std::chrono::steady_clock::time_point> m_hungUpAt;
};
