/*
 * Checks nrdlm-cli's general commands: a byte-exact seal and unseal round trip, the exit codes of
 * refusals and bad usage, the help and version output, where the folders command points, and
 * render's argument checks. Each test works in its own TestHome and judges only exit codes,
 * printed text and which files exist.
 */
#include "CliRunner.h"

#include "TestFiles.h"
#include "TestHome.h"

#include <QFile>
#include <QRandomGenerator>

#include <gtest/gtest.h>

TEST(Cli, SealAndUnsealAnyFileByteForByte)
{
    TestHome home;
    // 70000 bytes of random values, so the round trip cannot depend on the content or on a short
    // input.
    QByteArray data(70000, '\0');
    for (char &c : data)
        c = char(QRandomGenerator::global()->bounded(256));
    const QString in = home.path() + QStringLiteral("/in.bin");
    const QString sealed = home.path() + QStringLiteral("/sealed.nrdive");
    const QString out = home.path() + QStringLiteral("/out.bin");
    ASSERT_TRUE(TestFiles::write(in, data));

    EXPECT_EQ(runCli({QStringLiteral("seal"), in, sealed}).exitCode, 0);
    // Sealed output ends with the same four-byte trailer that the garbage file below is given.
    EXPECT_TRUE(TestFiles::read(sealed).endsWith("\xB5\xAE\xE7\x61"));
    EXPECT_EQ(runCli({QStringLiteral("unseal"), sealed, out}).exitCode, 0);
    EXPECT_EQ(TestFiles::read(out), data);
}

TEST(Cli, RefusalsAndUsage)
{
    TestHome home;
    const QString keyed = home.path() + QStringLiteral("/keyed.nrdive");
    const QString garbage = home.path() + QStringLiteral("/garbage.nrdive");
    const QString out = home.path() + QStringLiteral("/out.bin");
    // Both files are 300 filler bytes plus a four-byte trailer. The keyed trailer makes unseal
    // refuse with exit 2 and a server-keyed message. The garbage file carries the sealed trailer
    // on a body that does not unseal, and it fails with exit 3; in neither case is the output
    // written.
    ASSERT_TRUE(TestFiles::write(keyed, QByteArray(300, 'k') + QByteArray("\xC1\x89\xFE\x24")));
    ASSERT_TRUE(TestFiles::write(garbage, QByteArray(300, 'g') + QByteArray("\xB5\xAE\xE7\x61")));

    const CliResult keyedRun = runCli({QStringLiteral("unseal"), keyed, out});
    EXPECT_EQ(keyedRun.exitCode, 2);
    EXPECT_TRUE(keyedRun.err.contains("server-keyed"));
    EXPECT_FALSE(QFile::exists(out));

    const CliResult garbageRun = runCli({QStringLiteral("unseal"), garbage, out});
    EXPECT_EQ(garbageRun.exitCode, 3);
    EXPECT_FALSE(QFile::exists(out));

    // Exit 1 marks usage errors: a missing output argument or an unknown command. A missing input
    // file is exit 2, like the other refusals.
    EXPECT_EQ(runCli({QStringLiteral("seal"), keyed}).exitCode, 1);
    EXPECT_EQ(runCli({QStringLiteral("no-such-command")}).exitCode, 1);
    EXPECT_EQ(runCli({QStringLiteral("seal"), home.path() + QStringLiteral("/missing"), out}).exitCode, 2);

    const CliResult help = runCli({QStringLiteral("--help")});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.contains("unseal"));
    // Each command is listed once.
    QStringList names;
    // Help lines indented by two spaces that are not options are taken as command lines; the first
    // word of each is the command name.
    for (const QByteArray &line : help.out.split('\n')) {
        if (line.startsWith("  ") && !line.startsWith("  --"))
            names << QString::fromUtf8(line.trimmed().split(' ').first());
    }
    EXPECT_TRUE(names.contains(QStringLiteral("seal")));
    // removeDuplicates returns how many entries it removed, so 0 means no command name appears
    // twice.
    EXPECT_EQ(names.removeDuplicates(), 0) << names.join(u' ').toStdString();
    const CliResult version = runCli({QStringLiteral("--version")});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_TRUE(version.out.startsWith("nrdlm-cli "));
}

TEST(Cli, FoldersLiveInTheHome)
{
    TestHome home;
    const CliResult run = runCli({QStringLiteral("folders")});
    ASSERT_EQ(run.exitCode, 0);
    const QString text = QString::fromUtf8(run.out);
    // Each folder is printed as a name, a tab and a path, and both paths lie under the test home,
    // so the CLI takes its folders from that home.
    EXPECT_TRUE(text.contains(QStringLiteral("store\t") + home.path() +
                              QStringLiteral("/.local/share/Nereon/Divedata/")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("logs\t") + home.path() +
                              QStringLiteral("/Documents/Nereon/DiveLogs/")));
}

TEST(Cli, RenderRefusesBadArgumentsAndUnreadableDives)
{
    TestHome home;
    const QString out = home.path() + QStringLiteral("/graph.png");
    const QString junk = home.path() + QStringLiteral("/junk.nrdive");
    ASSERT_TRUE(TestFiles::write(junk, QByteArray(300, 'x')));
    // Every call up to the last fails its argument checks with exit 1 before the junk file
    // matters: the missing output path, --zoom 7, --size 9x9 and --layers 0,17.
    EXPECT_EQ(runCli({QStringLiteral("render"), junk}).exitCode, 1);
    EXPECT_EQ(
        runCli({QStringLiteral("render"), junk, out, QStringLiteral("--zoom"), QStringLiteral("7")}).exitCode,
        1);
    EXPECT_EQ(runCli({QStringLiteral("render"), junk, out, QStringLiteral("--size"), QStringLiteral("9x9")})
                  .exitCode,
              1);
    EXPECT_EQ(
        runCli({QStringLiteral("render"), junk, out, QStringLiteral("--layers"), QStringLiteral("0,17")})
            .exitCode,
        1);
    // These layers (a name, a lowercase name and a number) pass the checks, so loading the dive is
    // what fails: exit 2, the file named on stderr, and no image written.
    const CliResult refused = runCli(
        {QStringLiteral("render"), junk, out, QStringLiteral("--layers"), QStringLiteral("DiveLine,deco,6")});
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_TRUE(refused.err.contains("junk.nrdive")) << refused.err.constData();
    EXPECT_FALSE(QFile::exists(out));
}
