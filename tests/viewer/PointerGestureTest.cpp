#include "PointerGesture.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

// A clock the test moves by hand.
struct FakeClock
{
    std::chrono::steady_clock::time_point now{std::chrono::hours(1)};
    PointerGesture::Clock clock()
    {
        return [this] {
            return now;
        };
    }
};

constexpr int kDragDistance = 10;
const QPoint kAt(300, 150);

TEST(PointerGesture, AClickShowsTheBoxOnlyWhenTheDoubleClickTimeRunsOut)
{
    FakeClock t;
    PointerGesture g(kDragDistance, t.clock());
    g.press(kAt, true, false);
    const PointerGesture::Reaction r = g.release(QPoint(1300, 1150), true);
    EXPECT_TRUE(r.click);
    EXPECT_TRUE(r.releaseCursor);
    EXPECT_FALSE(r.showInfo);
    EXPECT_TRUE(g.clickPending());
    EXPECT_EQ(g.clickPoint(), QPoint(1300, 1150));
    const PointerGesture::Reaction done = g.clickTimeout();
    EXPECT_TRUE(done.showInfo);
    EXPECT_FALSE(g.clickPending());
    // A stray timeout shows nothing more.
    EXPECT_FALSE(g.clickTimeout().showInfo);
}

TEST(PointerGesture, ADoubleClickOpensThePropertiesAndNeverTheBox)
{
    FakeClock t;
    PointerGesture g(kDragDistance, t.clock());
    g.press(kAt, true, false);
    EXPECT_TRUE(g.release(kAt, true).click);
    const PointerGesture::Reaction dbl = g.doubleClick();
    EXPECT_TRUE(dbl.stopClickTimer);
    EXPECT_TRUE(dbl.hideInfo);
    EXPECT_TRUE(dbl.openProperties);
    EXPECT_FALSE(g.clickPending());
    EXPECT_FALSE(g.clickTimeout().showInfo);

    // While a click waits, a second release is the second half of a double click, not a new click.
    PointerGesture h(kDragDistance, t.clock());
    EXPECT_TRUE(h.click(kAt).click);
    const PointerGesture::Reaction second = h.release(kAt + QPoint(1, 0), true);
    EXPECT_FALSE(second.click);
    EXPECT_EQ(h.clickPoint(), kAt);
}

TEST(PointerGesture, ADragPansOnlyAZoomedGraphAndIsNoClick)
{
    FakeClock t;
    // Not zoomed: the same movement is a click.
    PointerGesture flat(kDragDistance, t.clock());
    flat.press(kAt, true, false);
    const PointerGesture::Reaction still = flat.move(kAt - QPoint(50, 0), true);
    EXPECT_FALSE(still.pan);
    EXPECT_FALSE(still.grabCursor);
    EXPECT_TRUE(flat.release(kAt - QPoint(50, 0), true).click);

    PointerGesture g(kDragDistance, t.clock());
    g.press(kAt, true, true);
    // Below the drag distance nothing moves yet.
    EXPECT_FALSE(g.move(kAt - QPoint(kDragDistance - 1, 0), true).pan);
    const PointerGesture::Reaction start = g.move(kAt - QPoint(kDragDistance, 0), true);
    EXPECT_TRUE(start.grabCursor);
    EXPECT_TRUE(start.pan);
    EXPECT_TRUE(start.hideInfo);
    EXPECT_EQ(g.grabPoint(), kAt);
    const PointerGesture::Reaction more = g.move(kAt - QPoint(60, 0), true);
    EXPECT_TRUE(more.pan);
    EXPECT_FALSE(more.grabCursor); // the hand is set once
    const PointerGesture::Reaction end = g.release(kAt - QPoint(60, 0), true);
    EXPECT_FALSE(end.click);
    EXPECT_TRUE(end.releaseCursor);
    EXPECT_FALSE(g.clickPending());

    // A drag started while a click waits cancels that click.
    PointerGesture h(kDragDistance, t.clock());
    h.release(kAt, true);
    ASSERT_TRUE(h.clickPending());
    h.press(kAt, true, true);
    EXPECT_TRUE(h.move(kAt + QPoint(0, 40), true).stopClickTimer);
    EXPECT_FALSE(h.clickPending());
    // Moving with the button up or a right press does not drag.
    PointerGesture k(kDragDistance, t.clock());
    k.press(kAt, false, true);
    EXPECT_FALSE(k.move(kAt - QPoint(60, 0), true).pan);
    k.press(kAt, true, true);
    EXPECT_FALSE(k.move(kAt - QPoint(60, 0), false).pan);
}

TEST(PointerGesture, ThePressThatClosedADialogStartsNoDrag)
{
    FakeClock t;
    PointerGesture g(kDragDistance, t.clock());
    g.press(kAt, true, true);
    g.doubleClick();
    g.reset(); // the properties dialog took the pointer
    g.armDeadTime();
    EXPECT_TRUE(g.inDeadTime());
    t.now += PointerGesture::kDeadTime - 1ms;
    g.press(kAt, true, true);
    EXPECT_FALSE(g.move(kAt - QPoint(60, 0), true).pan);
    EXPECT_TRUE(g.release(kAt - QPoint(60, 0), true).click); // so it counts as a click
    g.clickTimeout();

    t.now += 1ms;
    EXPECT_FALSE(g.inDeadTime());
    g.press(kAt, true, true);
    EXPECT_TRUE(g.move(kAt - QPoint(60, 0), true).pan);
}

} // namespace
