/*
 * Runs nrdlm-cli write commands against a store on a 1 MiB tmpfs that is filled to its last block.
 * Each command must exit with 2, print a line naming the file and the out-of-space reason, and
 * leave that file as it was. SmallFileSystem mounts the tmpfs through run() and unmounts it when
 * destroyed. homeIn points TMPDIR at the mount only while a TestHome is built. All store content
 * is written while space is still free, and fill() comes only after that; the test is skipped when
 * mount is refused.
 */
#include "CliRunner.h"

#include "DiveFileBuilder.h"
#include "DiveFileName.h"
#include "DiveSummary.h"
#include "SerialMap.h"
#include "TestFiles.h"
#include "TestHome.h"
#include "X1FlashImageBuilder.h"
#include "X1LogBuilder.h"
#include "X1Pages.h"
#include "X1Simulator.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

// nrdlm-cli on a file system that is really full: a small tmpfs mounted for the test.
namespace {

// Returns true only for a normal exit with code 0 within 30 s, so a timeout or a crash counts as a
// failure. Output is merged and stored even on failure, which is how mount's error text reaches
// the caller's reason.
bool run(const QString &program, const QStringList &arguments, QString *output = nullptr)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    const bool ok = process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit &&
                    process.exitCode() == 0;
    if (output)
        *output = QString::fromLocal8Bit(process.readAll()).trimmed();
    return ok;
}

// A tmpfs of 1 MiB mounted on a temporary folder while the object lives.
class SmallFileSystem
{
public:
    // Nothing when mounting is not allowed here; why in reason.
    static std::unique_ptr<SmallFileSystem> mount(QString *reason)
    {
        auto fs = std::unique_ptr<SmallFileSystem>(new SmallFileSystem);
        // On failure the object is dropped with m_mounted still false, so its destructor attempts
        // no umount.
        if (!fs->m_dir.isValid() ||
            !run(QStringLiteral("mount"),
                 {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                  QStringLiteral("size=1m"), QStringLiteral("tmpfs"), fs->m_dir.path()},
                 reason))
            return nullptr;
        fs->m_mounted = true;
        return fs;
    }
    // Runs before the m_dir member is destroyed, so the folder is unmounted before QTemporaryDir
    // removes it; the umount result is ignored.
    ~SmallFileSystem()
    {
        if (m_mounted)
            run(QStringLiteral("umount"), {m_dir.path()});
    }
    QString path() const { return m_dir.path(); }

    // Takes every free block, as a disk that ran full does.
    bool fill()
    {
        QFile filler(m_dir.path() + QStringLiteral("/filler"));
        // Unbuffered, so the short write at the full disk shows in write()'s return value instead
        // of at a later flush.
        if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return false;
        const QByteArray block(4096, 'f');
        // At most 256 blocks of 4096 bytes fit in 1 MiB, and fewer once the store's files are
        // present; the loop stops at the first short or failed write.
        while (filler.write(block) == block.size()) {
        }
        // Succeeds only when the loop ended with a recorded file error; a short write without one
        // counts as not filled.
        return filler.error() != QFileDevice::NoError;
    }

private:
    SmallFileSystem() = default;
    QTemporaryDir m_dir;
    bool m_mounted = false;
};

// The test's home on the given folder.
std::unique_ptr<TestHome> homeIn(const QString &folder)
{
    // TestHome is expected to take its folder from TMPDIR; the test asserts afterwards that the
    // home path lies under the mount.
    const QByteArray old = qgetenv("TMPDIR");
    qputenv("TMPDIR", folder.toLocal8Bit());
    auto home = std::make_unique<TestHome>();
    if (old.isNull())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", old);
    return home;
}

// One dive on air (79 % nitrogen) with samples at 9, 20 and 5 m is written to the store, and its
// path is returned.
QString storeDive(const TestHome &home, int number, bool plain = false)
{
    return X1LogBuilder()
        .gas({.n2 = 79})
        .samples({{.depthCm = 900}, {.depthCm = 2000}, {.depthCm = 500}})
        .diveFile()
        .diveNumber(number)
        .plain(plain)
        .writeTo(home.folders().storeFolder);
}

// One write command for the full disk: a name for SCOPED_TRACE, the CLI arguments, and the file
// the command must not change.
struct FullDiskCase
{
    const char *name;
    QStringList arguments;
    QString kept; // must stay as it was (or missing)
};

} // namespace

TEST(FullDiskCli, FailedWritesExitTwoAndLeaveTheOldFiles)
{
    QString reason;
    const std::unique_ptr<SmallFileSystem> fs = SmallFileSystem::mount(&reason);
    if (!fs)
        GTEST_SKIP() << "a tmpfs cannot be mounted here (needs root): " << reason.toStdString();
    const std::unique_ptr<TestHome> home = homeIn(fs->path());
    // Without this the commands would write to a disk with free space, and the checks would prove
    // nothing.
    ASSERT_TRUE(home->path().startsWith(fs->path()));
    const QString out = home->path() + QStringLiteral("/out/");
    ASSERT_TRUE(QDir().mkpath(out));

    // A store as a diver has it: dives, aliases, a bookmark, an earlier export.
    const QString first = storeDive(*home, 1);
    const QString second = storeDive(*home, 2);
    const QString plain = storeDive(*home, 3, true);
    // An alias for the first dive plus a device entry, so the rename case has a non-empty file to
    // keep.
    ASSERT_TRUE(TestFiles::write(SerialMap::filePath(), "[Aliases]\r\n" +
                                                            QFileInfo(first).completeBaseName().toUtf8() +
                                                            "=Reef\r\n[Devices]\r\na=4711\r\n"));
    // Creates Bookmarks.dat now, so the later bookmarks add case has an existing file to leave
    // untouched.
    ASSERT_EQ(runCli({QStringLiteral("bookmarks"), QStringLiteral("add"), first, QStringLiteral("90"),
                      QStringLiteral("0"), QStringLiteral("Turtle")})
                  .exitCode,
              0);
    const CliResult exported = runCli(
        {QStringLiteral("export"), QStringLiteral("--format=csv"), out + QStringLiteral("dives"), first});
    ASSERT_EQ(exported.exitCode, 0) << exported.err.toStdString();
    // The first output line is the written path. The export case targets the same name, so this
    // CSV must survive it.
    const QString csv = lines(exported.out).value(0);
    ASSERT_TRUE(QFileInfo(csv).size() > 0);

    // A dive of the maker's other program, not yet in the store.
    const QString orvane = home->path() + QStringLiteral("/orvane/");
    const QString orvaneDive = QStringLiteral("00004711_009_12-Mar-2024");
    // A byte copy of the first dive. Its .nrdive counterpart does not exist yet, so the import
    // case must not create it.
    ASSERT_TRUE(TestFiles::write(orvane + orvaneDive + QStringLiteral(".ovdive"), TestFiles::read(first)));

    // An X1 holding a dive the store does not have yet.
    X1FlashImageBuilder flash;
    // onX1 describes the same log that is added to the image, so its number and start give the
    // name a download would write.
    const X1FlashDive onX1 = X1FlashImageBuilder::dive(X1FlashImageBuilder::exampleLog(1, 60));
    flash.addDive(X1FlashImageBuilder::exampleLog(1, 60));
    flash.configuration();
    X1Simulator sim(flash.build());
    ASSERT_TRUE(sim.start(&reason)) << reason.toStdString();
    const QString downloaded = home->storeFile(
        diveFileName(QStringLiteral("123456"), onX1.number, X1Pages::diveStartDate(onX1.start)));

    const std::vector<FullDiskCase> cases = {
        {"rename",
         {QStringLiteral("rename"), QFileInfo(second).completeBaseName(), QStringLiteral("Wreck")},
         SerialMap::filePath()},
        {"bookmarks add",
         {QStringLiteral("bookmarks"), QStringLiteral("add"), second, QStringLiteral("120"),
          QStringLiteral("0"), QStringLiteral("Wreck")},
         home->storeFile(QStringLiteral("Bookmarks.dat"))},
        {"convert", {QStringLiteral("convert"), QStringLiteral("--force")}, plain},
        {"summary", {QStringLiteral("summary")}, SummaryFilePath(home->folders().storeFolder)},
        {"export",
         {QStringLiteral("export"), QStringLiteral("--format=csv"), out + QStringLiteral("dives"), first},
         csv},
        {"print-logbook",
         {QStringLiteral("print-logbook"), out + QStringLiteral("book.pdf"), first},
         out + QStringLiteral("book.pdf")},
        {"transfer x1",
         {QStringLiteral("transfer"), QStringLiteral("x1"), QStringLiteral("--port=") + sim.slavePath()},
         downloaded},
        {"import-orvane",
         {QStringLiteral("import-orvane"), QStringLiteral("--from=") + orvane},
         home->storeFile(orvaneDive + QStringLiteral(".nrdive"))},
    };

    ASSERT_TRUE(fs->fill());
    for (const FullDiskCase &c : cases) {
        SCOPED_TRACE(c.name);
        const QString &kept = c.kept;
        const bool existed = QFileInfo::exists(kept);
        const QByteArray before = TestFiles::read(kept);
        const CliResult result = runCli(c.arguments);
        const std::string printed = (result.out + result.err).toStdString();
        EXPECT_EQ(result.exitCode, 2) << printed;
        // A line names the file and the reason.
        const QStringList told = lines(result.out + result.err);
        EXPECT_TRUE(std::any_of(told.begin(), told.end(), [&](const QString &line) {
            return line.contains(QFileInfo(kept).fileName()) &&
                   line.endsWith(QLatin1String("No space left on device"));
        })) << printed;
        for (const QString &line : lines(result.out))
            EXPECT_FALSE(line.startsWith(QLatin1String("sealed\t"))) << printed;
        EXPECT_EQ(QFileInfo::exists(kept), existed) << kept.toStdString();
        EXPECT_EQ(TestFiles::read(kept), before) << kept.toStdString();
    }
    // Nothing empty was left behind anywhere.
    for (const QString &folder : {home->folders().storeFolder, out}) {
        // Hidden is included so leftover dot-files are seen too; lock files are exempt from the
        // size check.
        for (const QFileInfo &file : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden)) {
            if (!TestFiles::isLockFile(file.filePath())) {
                EXPECT_GT(file.size(), 0) << file.filePath().toStdString();
            }
        }
    }
}
