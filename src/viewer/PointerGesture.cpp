/*
 * Turns raw pointer events on the dive graph into reactions for the window. A left press on a
 * zoomed graph arms a drag, and a move past the drag distance turns it into a pan. A release that
 * was no drag counts as a click. The click stays pending until the window reports either the timer
 * running out, which shows the box, or a double click, which opens the properties.
 */
#include "PointerGesture.h"

PointerGesture::PointerGesture(int dragDistance, Clock clock)
    : m_dragDistance(dragDistance), m_clock(std::move(clock))
{}

void PointerGesture::press(QPoint pos, bool leftButton, bool zoomed)
{
    // Only a graph larger than its box can be panned.
    if (zoomed && leftButton && !inDeadTime()) {
        m_dragArmed = true;
        m_grab = pos;
    }
}

PointerGesture::Reaction PointerGesture::move(QPoint pos, bool leftHeld)
{
    Reaction r;
    if (!m_dragArmed || !leftHeld)
        return r;
    // The drag starts once, at the first move whose Manhattan distance from the grab point reaches
    // m_dragDistance; with a distance of 4, a move of (3, 1) starts it and (2, 1) does not.
    if (!m_dragging && (pos - m_grab).manhattanLength() >= m_dragDistance) {
        m_dragging = true;
        r.grabCursor = true;
    }
    if (m_dragging) {
        // A drag is no click: a pending one never shows its box.
        m_clickPending = false;
        r.stopClickTimer = r.hideInfo = r.pan = true;
    }
    return r;
}

PointerGesture::Reaction PointerGesture::release(QPoint globalPos, bool leftButton)
{
    Reaction r;
    if (!leftButton)
        return r;
    if (!m_dragging)
        r = click(globalPos);
    m_dragArmed = m_dragging = false;
    r.releaseCursor = true;
    return r;
}

PointerGesture::Reaction PointerGesture::click(QPoint globalPos)
{
    Reaction r;
    if (m_clickPending)
        return r; // the second click of a double click
    m_clickPending = true;
    m_clickPoint = globalPos;
    r.click = true;
    return r;
}

PointerGesture::Reaction PointerGesture::doubleClick()
{
    m_clickPending = false;
    Reaction r;
    r.stopClickTimer = r.hideInfo = r.openProperties = true;
    return r;
}

PointerGesture::Reaction PointerGesture::clickTimeout()
{
    Reaction r;
    // Only a click still pending shows the box; a drag or a double click has already cleared it.
    r.showInfo = m_clickPending;
    m_clickPending = false;
    return r;
}

void PointerGesture::reset()
{
    m_dragArmed = m_dragging = false;
}

void PointerGesture::armDeadTime()
{
    m_deadUntil = m_clock() + kDeadTime;
}

bool PointerGesture::inDeadTime() const
{
    return m_clock() < m_deadUntil;
}
