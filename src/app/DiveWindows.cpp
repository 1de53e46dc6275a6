/*
 * Keeps a record of each dive window that the installed opener makes, tracked through a QPointer
 * together with its dive number, file path and list line. Most lookups first drop entries whose
 * window has been destroyed, so they see only live windows and the list does not keep growing as
 * windows close.
 */
#include "DiveWindows.h"

void DiveWindows::prune() const
{
    m_entries.removeIf([](const Entry &e) { return e.window.isNull(); });
}

QWidget *DiveWindows::findOpen(int tag, const QString &name) const
{
    prune();
    for (const Entry &e : m_entries) {
        // Matching is by substring of the stored path, so a bare file name finds the window opened
        // with the full store path.
        if (e.Tag == tag && e.DiveFile.contains(name))
            return e.window;
    }
    return nullptr;
}

QWidget *DiveWindows::open(const DiveViewRequest &request)
{
    if (!m_opener)
        return nullptr;
    QWidget *window = m_opener(request);
    if (window) {
        prune();
        // Only windows the opener actually returned are recorded; a null result leaves the list
        // unchanged.
        m_entries.append({window, request.Tag, request.DiveFile, request.MasterIndex});
    }
    return window;
}

QWidget *DiveWindows::view(const DiveViewRequest &request, const QString &name)
{
    if (QWidget *existing = findOpen(request.Tag, name)) {
        // showNormal also restores a minimised window, so the existing window is brought back
        // instead of a second one being opened.
        existing->showNormal();
        return existing;
    }
    QWidget *window = open(request);
    if (window)
        window->show();
    return window;
}

void DiveWindows::bringToFront(QWidget *window)
{
    if (!window)
        return;
    window->raise();
    window->activateWindow();
}

int DiveWindows::masterIndexOf(const QWidget *window) const
{
    prune();
    for (const Entry &e : m_entries) {
        if (e.window == window)
            return e.MasterIndex;
    }
    return -1;
}

void DiveWindows::setMasterIndex(const QWidget *window, int index)
{
    for (Entry &e : m_entries) {
        if (e.window == window)
            e.MasterIndex = index;
    }
}

QList<QWidget *> DiveWindows::openWindows() const
{
    prune();
    QList<QWidget *> windows;
    for (const Entry &e : m_entries)
        windows.append(e.window);
    return windows;
}
