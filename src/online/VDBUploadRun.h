#pragma once

#include "VDBObscure.h"

#include <QChar>
#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>

class HttpClient;
struct HttpResult;

// One run of the online dive database upload: passes of at most ten pending dives, each packed as
// obscured records into a zip archive and posted to the submit page, until no dive is left. A pass
// that fails ends the run, so a server that keeps failing is never tried again and again; the dives
// not marked uploaded are offered by the next run. Runs on any thread; what the user should see goes
// out through the events, which the caller forwards to its windows.
class VDBUploadRun
{
public:
    enum class Outcome {
        Uploaded,        // every pending dive went up
        NothingToUpload, // no dive was pending
        NothingSent,     // no pending dive could be read
        Failed,
        Cancelled
    };

    struct Options
    {
        bool silent = false; // automatic run: no progress window, no texts, no beeps
        QString defaultSubmitPage;
        VDBKeys keys = VDBKeys::defaults();
        QChar decimalSeparator = u'.';
        // How long the run lets a text stand before going on (the window's pauses of 2 to 4 seconds);
        // zero for the command line and tests.
        std::chrono::milliseconds second{1000};
    };

    struct Events
    {
        std::function<void()> showProgress;
        std::function<void(const QString &)> status;
        std::function<void(int)> position;
        std::function<void()> closeProgress;
        std::function<void()> beep;
    };

    VDBUploadRun(Options options, Events events);

    Outcome Execute();
    // From any thread: ends the running request and the run.
    void stop() { m_terminated = true; }
    bool terminated() const { return m_terminated; }
    // The default submit page after the redirects of this run, for the rest of the program run.
    QString defaultSubmitPage() const { return m_options.defaultSubmitPage; }

    QString StatusMsg;
    qint64 Uploadsize = 0;
    int SendingCount = 0;
    int SentCount = 0;
    int TotalCount = -1;

private:
    std::optional<Outcome> pass();
    std::optional<Outcome> send(HttpClient &http, const QByteArray &archive, const QStringList &keys,
                                bool more);
    void watchWork(HttpClient &http);
    void noteRedirect(const HttpResult &result);
    void say(const QString &text);
    Outcome endRun(Outcome outcome);
    Outcome failPass(const QString &text, int seconds);
    void pause(int seconds);

    Options m_options;
    Events m_events;
    std::atomic<bool> m_terminated = false;
};
