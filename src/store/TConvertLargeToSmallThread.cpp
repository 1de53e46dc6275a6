/*
 * Runs one ConversionPass on the thread, from the given options or the defaults, keeping its
 * report.
 */
#include "TConvertLargeToSmallThread.h"

TConvertLargeToSmallThread::TConvertLargeToSmallThread(QObject *parent) : QThread(parent) {}

TConvertLargeToSmallThread::TConvertLargeToSmallThread(ConversionPass::Options options, QObject *parent)
    : QThread(parent), m_options(std::move(options))
{}

void TConvertLargeToSmallThread::Execute()
{
    try {
        ConversionPass::Options options = m_options ? *m_options : ConversionPass::defaultOptions();
        // The pass polls this thread's interruption flag, so requestInterruption ends it.
        options.stopRequested = [this] {
            return isInterruptionRequested();
        };
        m_report = ConversionPass(std::move(options)).run();
    } catch (...) {
        // Nothing may leave the thread; the files stay as they were.
    }
}
