/*
 * Builds a progress dialog only when more than three dives are to be worked through; without one,
 * step always answers true, so short runs cannot be cancelled and close does nothing.
 */
#include "DiveProgress.h"

#include <QProgressDialog>

namespace {

constexpr int kQuietDives = 3; // up to this many go without a progress window

} // namespace

DiveProgress::DiveProgress(QWidget *parent, const QString &title, const QString &label, qsizetype dives)
{
    if (dives <= kQuietDives)
        return;
    m_window = std::make_unique<QProgressDialog>(label, QStringLiteral("Cancel"), 0, int(dives), parent);
    m_window->setWindowTitle(title);
    m_window->setWindowModality(Qt::WindowModal);
    // Zero minimum duration makes the dialog appear at once instead of after Qt's usual delay.
    m_window->setMinimumDuration(0);
}

DiveProgress::~DiveProgress() = default;

bool DiveProgress::step(int done)
{
    if (!m_window)
        return true;
    m_window->setValue(done);
    return !m_window->wasCanceled();
}

void DiveProgress::close()
{
    m_window.reset();
}
