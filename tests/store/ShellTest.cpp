/*
 * Checks ShellOpen and ShellFileOperation, with a recording handler installed through UrlOpener.
 * ShellOpen passes on web and mail addresses and files inside the given store folder. It refuses
 * other files, file and script URLs, and bare paths. Deleting moves the named files away and fails
 * on a missing one.
 */
#include "Shell.h"

#include "TestHome.h"
#include "UrlOpener.h"

#include <QFile>

#include <gtest/gtest.h>

TEST(Shell, OpensOnlyAddressesAndOwnFiles)
{
    TestHome home;
    QList<QUrl> opened;
    // The handler records each URL and reports success, so the list shows exactly which calls got
    // through. It is cleared at the end of the test.
    UrlOpener::setHandler([&](const QUrl &url) {
        opened << url;
        return true;
    });
    const QString own = home.storeFile(QStringLiteral("export.csv"));
    QFile(own).open(QIODevice::WriteOnly);
    const QString foreign = home.path() + QStringLiteral("/elsewhere.sh");
    QFile(foreign).open(QIODevice::WriteOnly);

    EXPECT_TRUE(ShellOpen(QString(), QStringLiteral("https://example.org/support")));
    EXPECT_TRUE(
        ShellOpen(QString(), QStringLiteral("mailto:help@example.org?subject=Divelog%20program%20question")));
    EXPECT_TRUE(ShellOpen(home.folders().storeFolder, QStringLiteral("export.csv")));
    EXPECT_FALSE(ShellOpen(QString(), foreign));
    // A relative name that climbs out of the store folder is refused, although the file it points
    // at exists.
    EXPECT_FALSE(ShellOpen(home.folders().storeFolder, QStringLiteral("../../../elsewhere.sh")));
    EXPECT_FALSE(ShellOpen(QString(), QStringLiteral("file:///bin/sh")));
    EXPECT_FALSE(ShellOpen(QString(), QStringLiteral("javascript:alert(1)")));
    EXPECT_FALSE(ShellOpen(QString(), QStringLiteral("/bin/sh")));
    // Only three calls reach the handler, and the third is the store file as a file URL.
    ASSERT_EQ(opened.size(), 3);
    EXPECT_EQ(opened[2], QUrl::fromLocalFile(own));
    UrlOpener::setHandler({});
}

TEST(Shell, DeleteMovesToTheTrash)
{
    TestHome home;
    const QString a = home.storeFile(QStringLiteral("a.nrdive"));
    const QString b = home.storeFile(QStringLiteral("b.nrdive"));
    QFile(a).open(QIODevice::WriteOnly);
    QFile(b).open(QIODevice::WriteOnly);
    EXPECT_TRUE(ShellFileOperation(FO_DELETE, {a, b}));
    EXPECT_FALSE(QFile::exists(a));
    EXPECT_FALSE(QFile::exists(b));
    // A missing file fails the call, and FO_COPY returns false here.
    EXPECT_FALSE(ShellFileOperation(FO_DELETE, {home.storeFile(QStringLiteral("missing.nrdive"))}));
    EXPECT_FALSE(ShellFileOperation(FO_COPY, {a}));
}
