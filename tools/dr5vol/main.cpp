/*
 * Command-line tool that builds a DR5/VUR volume of generated dives with Dr5VolumeBuilder and
 * writes it, scrambled with the default key set, either as a folder or as a FAT16 image file. With
 * --demo it uses five shaped dives, a bookmark page with entries and a fixed configuration record.
 * Otherwise it takes example logs of the chosen dive and sample counts, a bookmark page of just
 * its four-byte start and the builder's default configuration. The image route writes the folder
 * into a temporary directory and copies its files into a fresh image with dosfstools and mtools.
 */
#include "Dr5VolumeBuilder.h"
#include "LittleEndian.h"
#include "X1FlashImageBuilder.h"

#include "AtomicFile.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QtEndian>

#include <cmath>

namespace {

// A recreational dive: descent at 18 m/min, a bottom phase, ascent at 9 m/min with a three-minute
// stop at 5 m, 5-second samples. Dive 3 is a rebreather dive with its oxygen cells.
X1LogBuilder demoLog(int number)
{
    const bool rebreather = number == 3;
    // Dives get deeper and shorter as the number grows: dive 1 goes to 2200 cm for 1380 s of
    // bottom time, dive 5 to 3800 cm for 900 s.
    const int maxCm = 1800 + 400 * number;
    const int bottomSeconds = 1500 - 120 * number;
    X1LogBuilder log;
    // Each dive starts a day after the previous one, with odd-numbered dives an hour later in the
    // day.
    log.diveNumber(number)
        .start(QDateTime(QDate(2024, 6, 10), QTime(9, 30), Qt::UTC)
                   .addDays(number - 1)
                   .addSecs(3600 * (number % 2)))
        .periodIndex(4)
        .waterType(3)
        .settingsLength(42)
        .gasKind(1)
        .sensorFlag(rebreather)
        .decoModel(4)
        .gradientFactors(30, 85)
        .cns(2, 10 + 3 * number)
        .battery(182, 176)
        .gas({.n2 = 79, .tableIndex = 0})
        .gas({.n2 = 68, .tableIndex = 1});
    std::vector<std::pair<int, int>> profile; // seconds, centimetres
    // 1800 cm per minute gives the descent in seconds, 73 s for dive 1; the ascent leg to 5 m is
    // timed for (2200 - 500) cm at 900 cm per minute, 113 s.
    const int descent = maxCm * 60 / 1800;
    const int ascentTo5m = (maxCm - 500) * 60 / 900;
    // Surface, bottom reached, end of the bottom 3 m shallower, arrival at 5 m, three minutes
    // there, and the surface one minute later.
    profile = {{0, 0},
               {descent, maxCm},
               {descent + bottomSeconds, maxCm - 300},
               {descent + bottomSeconds + ascentTo5m, 500},
               {descent + bottomSeconds + ascentTo5m + 180, 500},
               {descent + bottomSeconds + ascentTo5m + 240, 0}};
    const int total = profile.back().first;
    // One sample every 5 s up to and including the last point; k counts the samples.
    for (int t = 0, k = 0; t <= total; t += 5, ++k) {
        size_t leg = 1;
        // leg ends at the first profile point at or after t, so t = 0 falls in the first leg.
        while (leg + 1 < profile.size() && profile[leg].first < t)
            ++leg;
        const auto [t0, d0] = profile[leg - 1];
        const auto [t1, d1] = profile[leg];
        // Linear interpolation in whole centimetres; equal times take the end depth and avoid
        // dividing by zero.
        int depth = t1 == t0 ? d1 : d0 + (d1 - d0) * (t - t0) / (t1 - t0);
        // Leg 2 runs from the end of the descent to the end of the bottom; the sine adds up to 120
        // cm either way.
        if (leg == 2) // the bottom follows the reef a little
            depth += int(120 * std::sin(t / 45.0));
        X1Sample s;
        s.depthCm = depth + (k % 7 == 3 ? 4 : 0);
        // Temperature falls by 60 from 240 at the surface to about 180 at the deepest point.
        s.temp = 240 - depth * 60 / std::max(maxCm, 1);
        s.minutes = std::max(0, 99 - depth / 40 - t / 120);
        s.gasSlot = depth < 600 && t > total / 2 ? 1 : 0;
        if (rebreather) {
            // Set point 130 below 6 m and 70 above, with three readings that vary a little around
            // it with k.
            s.setpoint = depth > 600 ? 130 : 70;
            s.sensor = {0x70, std::uint8_t(s.setpoint - 2 + k % 4), std::uint8_t(s.setpoint + k % 3),
                        std::uint8_t(s.setpoint - 1)};
        }
        log.sample(s);
    }
    log.durationSeconds(std::uint32_t(total));
    return log;
}

// A bookmark page with one bookmark in each demo dive, ten minutes in.
QByteArray demoBookmarks()
{
    // The same four-byte start as the bookmark page used without --demo, followed by five 22-byte
    // entries.
    QByteArray page("\x08\xDC\xB3\x3E", 4);
    const char16_t *texts[] = {u"Turtle", u"Wreck", u"Cave", u"Shark", u"Octopus"};
    for (int n = 1; n <= 5; ++n) {
        QByteArray entry(22, '\0');
        // Offset 0 holds 600 s times four, offset 4 the dive number and offset 6 up to eight
        // UTF-16 units of text; shorter texts leave zeros after them.
        LE::putU32(entry, 0, 600 * 4);
        LE::putU16(entry, 4, std::uint16_t(n));
        const QString text = QString::fromUtf16(texts[n - 1]);
        for (int k = 0; k < text.size() && k < 8; ++k)
            LE::putU16(entry, 6 + 2 * k, text.at(k).unicode());
        page += entry;
    }
    return page;
}

// A metric open-circuit set-up on ZHL-GF 30/85 with air and 32 % nitrox, as the Config tab shows it.
QByteArray demoConfiguration()
{
    QByteArray record(424, '\0');
    const auto put16 = [&](int at, std::uint16_t value) {
        qToLittleEndian(value, record.data() + at);
    };
    // Each gas slot keeps its nitrogen percentage one byte in and its in-use flag four bytes in;
    // the two slots used lie 8 bytes apart.
    const auto gas = [&](int at, int n2) {
        record[at + 1] = char(n2);
        record[at + 4] = 1; // in use
    };
    gas(12, 79);
    gas(20, 68);
    // The model sits in the low three bits and the gradient factor, in steps of 5, above them: 4 |
    // 6 << 3 is 52, and 85 / 5 << 3 is 136, since division binds tighter than the shift.
    record[332] = char(4 | (30 / 5) << 3); // ZHL-GF, gradient factor low 30
    record[335] = char(85 / 5 << 3);       // gradient factor high 85
    put16(366, 4000);                      // depth alarm, centimetres
    put16(368, 1000);                      // ascent and descent speed alarms
    put16(370, 1800);
    qToLittleEndian<std::uint32_t>(3600, record.data() + 376); // runtime alarm, seconds
    record[385] = 3;                                           // salinity "Med salt"
    record[389] = 1;                                           // log period
    record[391] = 10;                                          // underwater menus, seconds
    record[393] = 1;                                           // open circuit
    put16(404, 5);                                             // surface menus and display, minutes
    put16(406, 10);
    return record;
}

// Runs a program of dosfstools or mtools; false with error set when it is missing or fails.
bool runTool(const QString &program, const QStringList &arguments, QString *error)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // mtools reads MTOOLS_SKIP_CHECK and skips its consistency checks of the image.
    environment.insert(QStringLiteral("MTOOLS_SKIP_CHECK"), QStringLiteral("1"));
    process.setProcessEnvironment(environment);
    // Merging the channels makes readAll return the tool's error messages as well as its output.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    // Timing out after 60 s, a crash or a non-zero exit code all count as failure; a program that
    // never started has no output, so its error string is used. error must not be null.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        *error = QStringLiteral("%1 failed: %2")
                     .arg(program, process.error() == QProcess::FailedToStart
                                       ? process.errorString()
                                       : QString::fromLocal8Bit(process.readAll()).trimmed());
        return false;
    }
    return true;
}

// The volume as the device's USB mass storage shows it: a 16 MiB FAT16 file system labelled
// "DR5VUR" whose .system/data/ holds the two files under their long names (short names SYSTEM~1,
// FLASH~1.DAT, DEVICE~1.DAT, as Windows and Linux write them). The image is made in a temporary
// folder and then written in one step.
bool writeFatImage(const Dr5VolumeImage &volume, const QString &imageFile, QString *error)
{
    QTemporaryDir work;
    if (!work.isValid()) {
        *error = QStringLiteral("no temporary folder: %1").arg(work.errorString());
        return false;
    }
    const QString root = work.filePath(QStringLiteral("root"));
    const QString image = work.filePath(QStringLiteral("volume.img"));
    const QString inImage = QStringLiteral("::/.system");
    // The folder is written first; mkfs.fat then creates a new FAT16 image of 16384 KiB with the
    // label and volume ID, and mmd makes .system and .system/data in it, "::" naming the image's
    // root.
    if (!volume.write(root, Dr5KeySet::defaults(), error) ||
        !runTool(QStringLiteral("mkfs.fat"),
                 {QStringLiteral("-C"), QStringLiteral("-F"), QStringLiteral("16"), QStringLiteral("-n"),
                  QStringLiteral("DR5VUR"), QStringLiteral("-i"), QStringLiteral("44523530"), image,
                  QStringLiteral("16384")},
                 error) ||
        !runTool(QStringLiteral("mmd"),
                 {QStringLiteral("-i"), image, inImage, inImage + QStringLiteral("/data")}, error))
        return false;
    // Each file is copied from the written folder to the same path inside the image.
    for (const char *name : {"device.data", "flash.data"}) {
        const QString file = QLatin1String(name);
        if (!runTool(QStringLiteral("mcopy"),
                     {QStringLiteral("-i"), image, root + QStringLiteral("/.system/data/") + file,
                      inImage + QStringLiteral("/data/") + file},
                     error))
            return false;
    }
    QByteArray bytes;
    return AtomicFile::read(image, bytes, error) && AtomicFile::write(imageFile, bytes, error);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Makes a DR5/VUR volume folder (.system/data/flash.data and device.data) holding "
                       "made-up dives, scrambled with the built-in key set."));
    parser.addHelpOption();
    const QCommandLineOption demoOption(QStringLiteral("demo"), QStringLiteral("Five realistic dives."));
    const QCommandLineOption divesOption(QStringLiteral("dives"), QStringLiteral("Number of example dives."),
                                         QStringLiteral("n"), QStringLiteral("5"));
    const QCommandLineOption samplesOption(QStringLiteral("samples"),
                                           QStringLiteral("Samples per example dive."), QStringLiteral("n"),
                                           QStringLiteral("200"));
    const QCommandLineOption serialOption(QStringLiteral("serial"), QStringLiteral("Serial number."),
                                          QStringLiteral("n"), QStringLiteral("123456"));
    const QCommandLineOption imageOption(
        QStringLiteral("image"),
        QStringLiteral("Write a FAT file system image of the volume instead of a folder."),
        QStringLiteral("file"));
    parser.addOptions({demoOption, divesOption, samplesOption, serialOption, imageOption});
    parser.addPositionalArgument(QStringLiteral("folder"), QStringLiteral("Volume root to write."));
    parser.process(app);
    QTextStream err(stderr);
    // --image takes the place of the folder, so with it no positional argument is allowed; without
    // it exactly one is needed.
    if (parser.positionalArguments().size() != (parser.isSet(imageOption) ? 0 : 1)) {
        err << "usage: dr5vol [--demo | --dives=N --samples=N] [--serial=N] (FOLDER | --image FILE)\n";
        return 1;
    }
    bool ok = false;
    const uint serial = parser.value(serialOption).toUInt(&ok);
    // toInt gives 0 for text that is not a number, which the range check rejects; only the serial
    // needs the ok flag.
    const int dives = parser.value(divesOption).toInt();
    const int samples = parser.value(samplesOption).toInt();
    if (!ok || dives < 1 || dives > 1400 || samples < 1 || samples > 100000) {
        err << "dr5vol: --serial, --dives (1 to 1400) and --samples (1 to 100000) take numbers\n";
        return 1;
    }

    Dr5VolumeBuilder builder;
    builder.device(serial, "0107");
    // --demo always makes five dives and ignores --dives and --samples.
    for (int n = 1; n <= (parser.isSet(demoOption) ? 5 : dives); ++n)
        builder.addDive(parser.isSet(demoOption) ? demoLog(n) : X1FlashImageBuilder::exampleLog(n, samples));
    builder.bookmarks(parser.isSet(demoOption) ? demoBookmarks() : QByteArray("\x08\xDC\xB3\x3E", 4));
    if (parser.isSet(demoOption))
        builder.configuration(demoConfiguration());
    else
        builder.configuration();
    QString error;
    const Dr5VolumeImage volume = builder.build();
    // Usage errors exit with 1, a failed write with 2.
    if (parser.isSet(imageOption)
            ? !writeFatImage(volume, parser.value(imageOption), &error)
            : !volume.write(parser.positionalArguments().first(), Dr5KeySet::defaults(), &error)) {
        err << "dr5vol: " << error << '\n';
        return 2;
    }
    return 0;
}
