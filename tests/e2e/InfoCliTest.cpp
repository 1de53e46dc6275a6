/*
 * Checks the info command at a given time on a 240-sample dive that rises and falls symmetrically.
 * It also covers a time past the end and two usage errors.
 */
#include "CliRunner.h"

#include "DiveFileBuilder.h"
#include "TestHome.h"
#include "X1LogBuilder.h"

#include <gtest/gtest.h>

TEST(Cli, InfoPrintsTheBoxOfTheNearestSample)
{
    TestHome home;
    X1LogBuilder log;
    log.gas({.n2 = 79});
    // Depth climbs 10 cm per sample: i = 119 and i = 120 both give 1200 * 119 / 120 = 1190 cm, the
    // deepest point. The temperature 185 prints as 18.5.
    for (int i = 0; i < 240; ++i)
        log.sample({.depthCm = 1200 * std::min(i, 239 - i) / 120, .temp = 185});
    const QString dive = log.diveFile().writeTo(home.folders().storeFolder);

    const CliResult at =
        runCli({QStringLiteral("info"), dive, QStringLiteral("--time"), QStringLiteral("1:30")});
    ASSERT_EQ(at.exitCode, 0) << at.err.constData();
    const QList<QByteArray> lines = at.out.trimmed().split('\n');
    ASSERT_GE(lines.size(), 7);
    EXPECT_EQ(lines[0], "Time: 00:01:30");
    EXPECT_TRUE(lines[1].startsWith("Depth: ")) << lines[1].constData();
    EXPECT_EQ(lines[4], "Water temp: 18.5");
    EXPECT_EQ(lines[5], "Mix: Air");

    // Past the end: the last sample between the surface brackets.
    const CliResult late =
        runCli({QStringLiteral("info"), dive, QStringLiteral("--time"), QStringLiteral("99:00")});
    ASSERT_EQ(late.exitCode, 0);
    EXPECT_TRUE(late.out.startsWith("Time: 00:04:00")) << late.out.constData();

    // A missing --time and a seconds field of 75 both exit with code 1.
    for (const QStringList &bad :
         {QStringList{QStringLiteral("info"), dive},
          QStringList{QStringLiteral("info"), dive, QStringLiteral("--time"), QStringLiteral("1:75")}})
        EXPECT_EQ(runCli(bad).exitCode, 1);
}
