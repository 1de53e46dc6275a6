/*
 * Checks the waypoints and totals that a UddfWalk derives from a dive built in feet. The walk
 * yields a start waypoint, one waypoint per row and an end waypoint, with depths in metres, times
 * in seconds, temperatures in kelvin and battery in volts. Gas switches, temperatures and deco
 * stops appear on a waypoint only where the rows change them. An empty dive still yields the two
 * surface waypoints.
 */
#include "UddfWalk.h"
#include "DiveTableBuilder.h"

#include <gtest/gtest.h>

// The walk both UDDF documents format: surface, samples, surface, in metres, seconds and kelvin.
TEST(UddfWalk, WaypointsAndTotalsInUddfUnits)
{
    // Depths are given in feet, so 100 ft comes back as 30.4794416 m, which is 100 times the
    // 0.304794416 factor the deco-stop check uses.
    TSWDive dive = DiveTableBuilder()
                       .feet()
                       .rows({{.depth = 100, .temp = 150},
                              {.depth = 100, .fo2 = 0.5f, .ceiling = 20, .temp = 120},
                              {.depth = 20, .fo2 = 0.5f, .ceiling = 20, .temp = 130}})
                       .build();
    dive.Info.BatteryVoltStart = 312;
    dive.Info.BatteryVoltEnd = 298;
    // With a step of 0.5, the three rows land at 0.5, 1.0 and 1.5 s, and the end waypoint lands at
    // 2.0 s.
    const UddfWalk walk(dive, 0.5);
    ASSERT_EQ(walk.waypointCount(), 5);

    const UddfWaypoint start = walk.waypoint(0);
    EXPECT_EQ(start.place, UddfWaypoint::Start);
    ASSERT_TRUE(start.switchTo && start.temperature && start.battery);
    EXPECT_EQ(start.switchTo->id(), QLatin1String("id_air"));
    // The start takes the first row's temperature: 150 in the rows is 15.0 °C, so 288.15 K. A
    // battery value of 312 becomes 3.12 V.
    EXPECT_DOUBLE_EQ(*start.temperature, 288.15);
    EXPECT_DOUBLE_EQ(*start.battery, 3.12);

    const UddfWaypoint first = walk.waypoint(1);
    EXPECT_EQ(first.place, UddfWaypoint::Sample);
    EXPECT_DOUBLE_EQ(first.depth, 30.4794416);
    EXPECT_DOUBLE_EQ(first.divetime, 0.5);
    EXPECT_FALSE(first.switchTo || first.temperature || first.decostop || first.battery);

    const UddfWaypoint second = walk.waypoint(2);
    ASSERT_TRUE(second.switchTo && second.temperature && second.decostop);
    EXPECT_EQ(second.switchTo->id(), QLatin1String("id_ntrx50"));
    EXPECT_DOUBLE_EQ(second.decostop->depth, 20 * 0.304794416);
    EXPECT_FALSE(walk.waypoint(3).decostop); // the same stop

    const UddfWaypoint end = walk.waypoint(4);
    EXPECT_EQ(end.place, UddfWaypoint::End);
    EXPECT_DOUBLE_EQ(end.divetime, 2.0);
    EXPECT_DOUBLE_EQ(end.battery.value_or(0), 2.98);

    ASSERT_TRUE(walk.totals().lowestTemperature);
    // The coldest row, 120, is 12.0 °C, so 285.15 K.
    EXPECT_DOUBLE_EQ(*walk.totals().lowestTemperature, 285.15);
    EXPECT_DOUBLE_EQ(walk.totals().greatestDepth, 30.4794416);
    EXPECT_EQ(UddfWalk::mixes(dive).size(), 2u);

    const TSWDive empty = DiveTableBuilder().build();
    EXPECT_EQ(UddfWalk(empty, 1).waypointCount(), 2);
    EXPECT_FALSE(UddfWalk(empty, 1).totals().lowestTemperature);
}
