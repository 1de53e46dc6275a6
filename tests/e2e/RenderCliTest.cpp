/*
 * Renders a 240-sample dive, whose profile peaks at 1800 * 119 / 120 = 1785 cm, into a PNG with
 * only the DiveLine and Bookmark layers. It counts exact colours before and after a bookmark is
 * stored.
 */
#include "CliRunner.h"

#include "Bookmarks.h"
#include "DiveFileBuilder.h"
#include "TestHome.h"
#include "X1LogBuilder.h"

#include <QImage>

#include <gtest/gtest.h>

namespace {

// Counts pixels whose RGB equals the colour's. Alpha is masked off on both sides, so transparency
// does not affect the match.
int pixelsOf(const QImage &image, QRgb color)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += (image.pixel(x, y) & 0xFFFFFF) == (color & 0xFFFFFF);
    return n;
}

} // namespace

TEST(Cli, RenderDrawsTheDiveAndItsBookmarksIntoAPng)
{
    TestHome home;
    X1LogBuilder log;
    log.gas({.n2 = 79});
    for (int i = 0; i < 240; ++i)
        log.sample({.depthCm = 1800 * std::min(i, 239 - i) / 120});
    const QString dive = log.diveFile().writeTo(home.folders().storeFolder);
    const QString out = home.path() + QStringLiteral("/graph.png");
    const QStringList args = {QStringLiteral("render"),
                              dive,
                              out,
                              QStringLiteral("--size"),
                              QStringLiteral("400x300"),
                              QStringLiteral("--zoom"),
                              QStringLiteral("3"),
                              QStringLiteral("--layers"),
                              QStringLiteral("DiveLine,Bookmark")};

    const CliResult plain = runCli(args);
    ASSERT_EQ(plain.exitCode, 0) << plain.err.constData();
    QImage image(out);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(800, 600));       // zoom 3 doubles the size
    EXPECT_GT(pixelsOf(image, qRgb(0, 0, 0)), 500); // the profile line
    // No yellow yet, so the yellow counted after the bookmark comes from its flag alone.
    EXPECT_EQ(pixelsOf(image, qRgb(255, 255, 0)), 0);

    // A bookmark of this dive in the store shows as a yellow flag.
    ASSERT_TRUE(AddBookmark(120, 3, dive, QStringLiteral("turn")));
    // The same arguments overwrite the same PNG, which is then loaded again.
    ASSERT_EQ(runCli(args).exitCode, 0);
    image = QImage(out);
    EXPECT_GT(pixelsOf(image, qRgb(255, 255, 0)), 100);
}
