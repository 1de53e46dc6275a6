/*
 * Checks that the flash page helpers take every page number from the FlashLayout passed in, not
 * from any shared state. For each layout number, the calibration, configuration, index and
 * data-ring pages must match a table, and an unknown number behaves as layout 1. An X1 identity is
 * expected to select layout 2 only for hardware versions 55 to 99 carrying mark 7.
 */
#include "X1DiveImage.h"
#include "X1Pages.h"

#include <gtest/gtest.h>

// The page functions read the layout they are given, whatever other sessions use.
TEST(FlashLayout, PageFunctionsFollowTheLayoutTheyAreGiven)
{
    struct Case
    {
        // indexPages is how many index pages the ring holds, so entry kEntriesPerIndexPage *
        // indexPages must wrap back to indexFirst.
        int layout, indexFirst, indexPages, dataFirst, dataLast, calibrationOk, configuration;
    } cases[] = {
        {1, 6, 195, 201, 4000, 4004, 2},
        {2, 7, 168, 175, 3499, 3514, 2},
        {3, 4, 200, 204, 4001, 4005, 1},
        {0, 6, 195, 201, 4000, 4004, 2}, // anything else is layout 1
    };
    for (const Case &c : cases) {
        const FlashLayout layout(c.layout);
        EXPECT_EQ(layout.page(FlashLayoutEntry::CalibrationOk), c.calibrationOk) << c.layout;
        EXPECT_EQ(layout.page(FlashLayoutEntry::Configuration), c.configuration) << c.layout;
        // An entry number outside FlashLayoutEntry is expected to give page 0.
        EXPECT_EQ(layout.page(17), 0) << c.layout;
        EXPECT_EQ(X1Pages::indexPageOf(layout, 0), c.indexFirst) << c.layout;
        EXPECT_EQ(X1Pages::indexPageOf(layout, X1Pages::kEntriesPerIndexPage * c.indexPages), c.indexFirst)
            << c.layout;
        // The page after the last data page is the first data page, so the data area behaves as a
        // ring.
        EXPECT_EQ(X1DiveImage::nextDataPage(layout, c.dataLast), c.dataFirst) << c.layout;
        X1Pages::IndexEntry entry;
        entry.headerPage = entry.sampleStartPage = c.dataFirst;
        EXPECT_TRUE(X1DiveImage::fitsDataRing(layout, entry, 528)) << c.layout;
        // The header page is moved one page before the ring while the samples still start inside
        // it, and the dive must then be rejected.
        entry.headerPage = c.dataFirst - 1;
        EXPECT_FALSE(X1DiveImage::fitsDataRing(layout, entry, 528)) << c.layout;
    }
}

TEST(FlashLayout, X1IdentityPicksLayoutTwoOnlyWithItsMark)
{
    // Returns the first index page of the chosen layout, where 7 means layout 2 and 6 means layout
    // 1.
    const auto indexFirst = [](std::int16_t hardware, std::uint16_t mark) {
        X1Pages::Identity id;
        id.hardwareVersion = hardware;
        id.layoutMark = mark;
        return X1Pages::layoutFor(id).page(FlashLayoutEntry::IndexFirst);
    };
    EXPECT_EQ(indexFirst(60, 7), 7);
    // Versions 55 and 99 are the edges that still give layout 2.
    EXPECT_EQ(indexFirst(55, 7), 7);
    EXPECT_EQ(indexFirst(99, 7), 7);
    // Versions 54 and 100 fall just outside the range and give layout 1.
    EXPECT_EQ(indexFirst(54, 7), 6);
    EXPECT_EQ(indexFirst(100, 7), 6);
    // A hardware version in range with mark 6 stays on layout 1.
    EXPECT_EQ(indexFirst(60, 6), 6);
}
