#pragma once

#include <QPoint>

#include <chrono>
#include <functional>

// What a press, move, release or double click on the dive graph means: a click shows the
// information box once the double-click time has passed without a second click, a double click
// opens the graph properties, a drag on a zoomed graph pans it. The window owns the widgets and
// the click timer; this class only decides, so it runs without a screen and with a settable clock.
class PointerGesture
{
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    // Right after a dialog closes, the press that closed it starts no drag.
    static constexpr std::chrono::milliseconds kDeadTime{100};

    // What the window does in answer to an event, in the order of the fields.
    struct Reaction
    {
        bool stopClickTimer = false;
        bool hideInfo = false;
        bool click = false;      // a click at clickPoint(): clear the box and start the click timer
        bool grabCursor = false; // the drag begins: the hand cursor
        bool pan = false;        // pan by grabPoint() - the pointer
        bool releaseCursor = false;
        bool showInfo = false; // at clickPoint()
        bool openProperties = false;
    };

    explicit PointerGesture(int dragDistance, Clock clock = std::chrono::steady_clock::now);

    void press(QPoint pos, bool leftButton, bool zoomed);
    Reaction move(QPoint pos, bool leftHeld);
    // globalPos is where the click inspects the graph.
    Reaction release(QPoint globalPos, bool leftButton);
    Reaction click(QPoint globalPos);
    Reaction doubleClick();
    // The click timer the window started on a click has run out.
    Reaction clickTimeout();
    // A dialog took the pointer: any drag ends.
    void reset();
    void setClock(Clock clock) { m_clock = std::move(clock); }
    void armDeadTime();
    bool inDeadTime() const;

    bool clickPending() const { return m_clickPending; }
    bool dragging() const { return m_dragging; }
    QPoint clickPoint() const { return m_clickPoint; }
    QPoint grabPoint() const { return m_grab; }
    // Panning moves the grab point where a scroll bar stops at its end.
    void setGrabPoint(QPoint grab) { m_grab = grab; }

private:
    int m_dragDistance;
    Clock m_clock;
    std::chrono::steady_clock::time_point m_deadUntil{};
    bool m_clickPending = false;
    bool m_dragArmed = false;
    bool m_dragging = false;
    QPoint m_grab;
    QPoint m_clickPoint;
};
