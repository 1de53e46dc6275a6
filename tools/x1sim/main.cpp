/*
 * Command-line front end for the simulator. It fills an X1FlashImage from the demo, a dump file
 * and an identity file, maps options onto X1SimConfig and its faults, and starts the simulator. It
 * then prints the terminal path and idles until SIGINT or SIGTERM. The demo is loaded first, so a
 * dump given with --demo overwrites only the pages it covers.
 */
#include "DemoImage.h"
#include "X1Simulator.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QTextStream>

#include <csignal>
#include <thread>

namespace {

// Set by the signal handler and polled by main every 100 ms; the handler does nothing else.
std::atomic<bool> s_quit{false};

void onSignal(int)
{
    s_quit = true;
}

// A flash dump: page n at offset n × 528.
bool loadImage(const QString &path, X1FlashImage &image)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    // Only whole pages are taken, numbered from 0. A trailing partial page is ignored, and an
    // empty file still counts as read.
    for (qsizetype at = 0, page = 0; at + X1FlashImage::kPageSize <= bytes.size();
         at += X1FlashImage::kPageSize, ++page)
        image.pages.insert(int(page), bytes.mid(at, X1FlashImage::kPageSize));
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("X1 attachment simulator on a pseudo-terminal."));
    parser.addHelpOption();
    const QCommandLineOption imageOption(
        QStringLiteral("image"), QStringLiteral("Flash dump, 528-byte pages."), QStringLiteral("file"));
    const QCommandLineOption identityOption(
        QStringLiteral("identity"), QStringLiteral("Identity page (528 bytes)."), QStringLiteral("file"));
    const QCommandLineOption startOption(QStringLiteral("start-text"), QStringLiteral("Text after 0xB1."),
                                         QStringLiteral("text"));
    const QCommandLineOption paceOption(QStringLiteral("pace"), QStringLiteral("Send at 38400 baud."));
    const QCommandLineOption badOption(QStringLiteral("bad-checksum"),
                                       QStringLiteral("Spoil the checksum of this page once."),
                                       QStringLiteral("page"));
    const QCommandLineOption shortOption(QStringLiteral("short-page"),
                                         QStringLiteral("Send this page once with 527 bytes."),
                                         QStringLiteral("page"));
    const QCommandLineOption noStartOption(QStringLiteral("no-start"), QStringLiteral("Never announce."));
    const QCommandLineOption silenceOption(QStringLiteral("silence-after"),
                                           QStringLiteral("Answer N pages, then nothing."),
                                           QStringLiteral("n"));
    const QCommandLineOption wrongAckOption(QStringLiteral("wrong-ack"),
                                            QStringLiteral("Answer the first page write wrongly."));
    const QCommandLineOption hangUpOption(QStringLiteral("hang-up-after"),
                                          QStringLiteral("Answer N pages, then close the pseudo-terminal "
                                                         "as an unplugged attachment would."),
                                          QStringLiteral("n"));
    const QCommandLineOption demoOption(
        QStringLiteral("demo"), QStringLiteral("Serve three example dives with bookmarks, a calibration "
                                               "and a configuration, at 38400 baud."));
    parser.addOptions({demoOption, imageOption, identityOption, startOption, paceOption, badOption,
                       shortOption, noStartOption, silenceOption, wrongAckOption, hangUpOption});
    parser.process(app);

    X1FlashImage image;
    if (parser.isSet(demoOption))
        image = demoImage();
    if (parser.isSet(imageOption) && !loadImage(parser.value(imageOption), image)) {
        QTextStream(stderr) << "x1sim: cannot read " << parser.value(imageOption) << '\n';
        // Exit status 2 marks an unreadable file or a failed start.
        return 2;
    }
    if (parser.isSet(identityOption)) {
        QFile file(parser.value(identityOption));
        if (!file.open(QIODevice::ReadOnly)) {
            QTextStream(stderr) << "x1sim: cannot read " << parser.value(identityOption) << '\n';
            return 2;
        }
        // Reads at most 528 bytes and pads a short file with zeros, so the identity is always
        // page-sized.
        image.identity = file.read(X1FlashImage::kPageSize).leftJustified(X1FlashImage::kPageSize, '\0');
    }
    X1SimConfig config;
    if (parser.isSet(startOption))
        config.startText = parser.value(startOption).toLatin1();
    // --demo implies paced output.
    config.pace = parser.isSet(paceOption) || parser.isSet(demoOption);
    if (parser.isSet(badOption))
        config.faults.badChecksum.insert(parser.value(badOption).toInt(), 1);
    if (parser.isSet(shortOption))
        config.faults.shortPage.insert(parser.value(shortOption).toInt(), 1);
    config.faults.noStartSequence = parser.isSet(noStartOption);
    if (parser.isSet(silenceOption))
        config.faults.silenceAfterPages = parser.value(silenceOption).toInt();
    // Only the first write acknowledgement is wrong.
    config.faults.wrongAckTimes = parser.isSet(wrongAckOption) ? 1 : 0;
    if (parser.isSet(hangUpOption))
        config.faults.hangUpAfterPages = parser.value(hangUpOption).toInt();

    X1Simulator simulator(image, config);
    QString error;
    if (!simulator.start(&error)) {
        QTextStream(stderr) << "x1sim: " << error << '\n';
        return 2;
    }
    // Qt::endl flushes, so a script reading stdout gets the path as soon as the terminal is open.
    QTextStream(stdout) << simulator.slavePath() << Qt::endl;
    // The handlers are set only after start(), so an earlier signal takes the default action.
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    while (!s_quit)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // stop() joins the serving thread and closes both ends before exit.
    simulator.stop();
    return 0;
}
