#pragma once

#include "ConversionPass.h"

#include <QThread>

// Runs one background conversion pass per program run, after start-up. Reports nothing while it runs;
// it rewrites dive files in place. Stop it with requestInterruption() and wait().
class TConvertLargeToSmallThread : public QThread
{
public:
    explicit TConvertLargeToSmallThread(QObject *parent = nullptr);
    // For tests and tools: a pass with other options than the settings give.
    TConvertLargeToSmallThread(ConversionPass::Options options, QObject *parent = nullptr);

    void Execute();
    // What the pass did; read after the thread has finished.
    const ConversionReport &report() const { return m_report; }

protected:
    void run() override { Execute(); }

private:
    std::optional<ConversionPass::Options> m_options;
    ConversionReport m_report;
};
