/*
 * Exercises the dive loader end to end. Helpers build X1 and TDC-3 device logs with the test
 * builders, wrap them as dive file payloads and seal them with SealDiveStream. The bytes then go
 * to LoadDiveRecordFromBytes, or, for files written into a TestHome store, to LoadDiveRecord.
 * Table-driven cases check each refusal's error code, that X1SamplePeriodx4 is reset to -1, that
 * no segments remain, and which content the result keeps. Other tests cover the sample limit at
 * kMaxSamples, description copying, loads running at once on several threads, error texts, and how
 * gaps between decompression stops are filled.
 */
#include "LoadHelpers.h"
#include "TdcLogBuilder.h"
#include "TestHome.h"
#include "X1LogBuilder.h"

#include "DeviceLog.h"
#include "DiveRecordCodec.h"
#include "DiveStream.h"
#include "LoadErrorText.h"

#include <QDir>

#include <atomic>
#include <functional>
#include <thread>

#include <gtest/gtest.h>

namespace {

// Serves both as the TDC-3 gas and as each entry of the three-entry gas tables that some cases cut
// short.
const LogGas kAir{.n2 = 79, .gasSet = 1, .tableIndex = 0};
// Each case pairs the X1 name with an X1 log and the TDC-3 name with a TDC-3 log.
const QString kX1Name = QStringLiteral("00004711_001_12-Mar-2024.nrdive");
const QString kTdcName = QStringLiteral("18030022_005_12-Mar-2024.nrdive");

QByteArray payloadOf(const QByteArray &log)
{
    // Returns the unsealed payload, so that callers can cut or extend it before sealing.
    return DiveFileBuilder(log).payload();
}

QByteArray sealed(QByteArray payload)
{
    // SealDiveStream works in place. Its boolean result is dropped here because DiveStreamTest
    // checks it.
    SealDiveStream(payload);
    return payload;
}

X1LogBuilder x1WithSamples(int count, bool sensors = false)
{
    // The sensor flag is what the 22-byte-sample refusal relies on. Sample i is i metres deep (100
    // cm per index), so four samples reach 3 m.
    X1LogBuilder builder = X1LogBuilder().sensorFlag(sensors).gas({.n2 = 79});
    for (int i = 0; i < count; ++i)
        builder.sample({.depthCm = 100 * i});
    return builder;
}

TdcLogBuilder tdcWithSamples(int count)
{
    TdcLogBuilder builder = TdcLogBuilder().gas(kAir);
    for (int i = 0; i < count; ++i)
        builder.sample({.depthCm = 100 * i});
    return builder;
}

// An X1 log of `count` 6-byte samples at the surface, and a TDC-3 log of `count` records that change
// nothing: the cheapest logs to announce many samples with, and the best compressed.
QByteArray x1OfZeroSamples(qint32 count)
{
    // The size is taken as a qsizetype so that large counts are not multiplied in 32 bits. For
    // example, 2,000,000 samples add 12,000,000 zero bytes, which still compress to a few
    // kilobytes.
    return X1LogBuilder().gasKind(0).storedSampleCount(count).build() +
           QByteArray(6 * qsizetype(count), '\0');
}

QByteArray tdcOfEmptyRecords(qint32 count)
{
    // withoutEndRecord leaves the count to recordCount alone, and each announced record is backed
    // by 2 zero bytes.
    return TdcLogBuilder().gas(kAir).withoutEndRecord().recordCount(count).build() +
           QByteArray(2 * qsizetype(count), '\0');
}

TEST(DiveLoader, Refusals)
{
    // A refused load must leave one of three things: nothing, the unsealed payload, or the file's
    // own bytes.
    enum Content { Empty, Payload, FileBytes };
    struct Case
    {
        const char *name;
        QByteArray file;
        QString fileName;
        int loadError;
        Content content;
        QByteArray payload; // what a refusal with the file's content holds
    };
    // A record image that was already decoded, sealed as if it were a device log. The loader must
    // refuse it but keep it as the payload.
    TSWDive image;
    image.Info.Version = 3;
    image.Segment = {surfaceBracket(), surfaceBracket()};
    const QByteArray decodedImage = DiveRecordCodec::encodeImage(image);
    // 256 + 3 gives 259 bytes, one short of the 260 named by the case.
    const QByteArray shortPayload = QByteArray(256, '\0') + QByteArray("\x00\x03\xF5", 3);
    // This tail is the mark that SealDiveStream leaves alone (see DiveStreamTest). The case
    // expects the refusal to keep the raw file bytes.
    const QByteArray keyed = QByteArray(400, 'k') + QByteArray("\xC1\x89\xFE\x24");

    const QByteArray x1With22ByteSamples = x1WithSamples(50, true).build();
    // The three entries give the cut of 7 bytes below a table to land in.
    const QByteArray x1GasCut = X1LogBuilder().gasTable({kAir, kAir, kAir}).build();
    const QByteArray tdc = tdcWithSamples(5).build();
    const QByteArray tdcGasCut = tdcWithSamples(3).gasTable({kAir, kAir, kAir}).build();
    // The case name calls this two records. It is refused as leTooShort rather than leDefective,
    // and its payload is kept.
    const QByteArray tooFew = tdcWithSamples(1).build();

    // Every case is leDefective except the two-record TDC-3 log. Only the decoded image, the short
    // payload, the key-marked file and that TDC-3 log keep content.
    const std::vector<Case> cases = {
        {"decoded image", sealed(decodedImage), kX1Name, leDefective, Payload, decodedImage},
        {"payload shorter than 260 bytes", sealed(shortPayload), kX1Name, leDefective, Payload, shortPayload},
        {"server-keyed", keyed, kX1Name, leDefective, FileBytes, {}},
        {"sealed body that does not inflate",
         QByteArray(300, 'g') + QByteArray("\xB5\xAE\xE7\x61"),
         kX1Name,
         leDefective,
         Empty,
         {}},
        {"X1 count one above the samples",
         sealed(payloadOf(x1WithSamples(20).storedSampleCount(21).build())),
         kX1Name,
         leDefective,
         Empty,
         {}},
        // The count fits the payload at 18 bytes a sample, but not at their real 22.
        {"X1 22-byte samples cut short",
         sealed(payloadOf(x1With22ByteSamples.chopped(1))),
         kX1Name,
         leDefective,
         Empty,
         {}},
        {"X1 negative count",
         sealed(payloadOf(x1WithSamples(3).storedSampleCount(-1).build())),
         kX1Name,
         leDefective,
         Empty,
         {}},
        {"X1 huge count",
         sealed(payloadOf(x1WithSamples(3).storedSampleCount(0x7FFFFFFF).build())),
         kX1Name,
         leDefective,
         Empty,
         {}},
        {"X1 gas table cut", sealed(payloadOf(x1GasCut.chopped(7))), kX1Name, leDefective, Empty, {}},
        {"X1 settings block cut",
         sealed(payloadOf(x1WithSamples(0).build().left(88 + 20))),
         kX1Name,
         leDefective,
         Empty,
         {}},
        {"X1 header cut",
         sealed(payloadOf(x1WithSamples(0).build().left(40))),
         kX1Name,
         leDefective,
         Empty,
         {}},
        {"X1 sample period index 8",
         sealed(payloadOf(x1WithSamples(2).periodIndex(8).build())),
         kX1Name,
         leDefective,
         Empty,
         {}},
        {"TDC-3 with two records", sealed(payloadOf(tooFew)), kTdcName, leTooShort, Payload,
         payloadOf(tooFew)},
        {"TDC-3 gas entries cut",
         sealed(payloadOf(tdcGasCut.left(114 + 10))),
         kTdcName,
         leDefective,
         Empty,
         {}},
        {"TDC-3 header cut", sealed(payloadOf(tdc.left(60))), kTdcName, leDefective, Empty, {}},
        {"TDC-3 sample period 0",
         sealed(payloadOf(tdcWithSamples(3).periodSeconds(0).build())),
         kTdcName,
         leDefective,
         Empty,
         {}},
        {"X1 announcing more samples than any dive has",
         sealed(payloadOf(x1OfZeroSamples(DeviceLogTables::kMaxSamples + 1))),
         kX1Name,
         leDefective,
         Empty,
         {}},
        {"TDC-3 announcing more records than any dive has",
         sealed(payloadOf(tdcWithSamples(5).recordCount(DeviceLogTables::kMaxSamples + 1).build())),
         kTdcName,
         leDefective,
         Empty,
         {}},
        {"sealed body inflating beyond any dive",
         sealed(payloadOf(x1WithSamples(0).build()) + QByteArray(kMaxDivePayload, '\0')),
         kX1Name,
         leDefective,
         Empty,
         {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DiveLoadResult result;
        // Preset to something other than -1, so the check below proves that a refusal resets it.
        result.X1SamplePeriodx4 = 99;
        EXPECT_FALSE(LoadDiveRecordFromBytes(c.file, result, c.fileName));
        EXPECT_EQ(result.LoadError, c.loadError);
        EXPECT_EQ(result.X1SamplePeriodx4, -1);
        // A refusal must leave no segments from a partly decoded log.
        EXPECT_TRUE(result.dive.Segment.empty());
        switch (c.content) {
        case Empty:
            EXPECT_TRUE(result.content.isEmpty());
            break;
        case Payload:
            EXPECT_EQ(result.content, c.payload);
            break;
        case FileBytes:
            EXPECT_EQ(result.content, c.file);
            break;
        }
    }
}

// A few kilobytes whose samples would decode into hundreds of megabytes (gigabytes for a larger file).
TEST(DiveLoader, SmallFilesAnnouncingHugeDivesAreRefused)
{
    const struct
    {
        const char *name;
        QByteArray file;
        QString fileName;
    } cases[] = {
        {"X1", sealed(payloadOf(x1OfZeroSamples(2'000'000))), kX1Name},
        {"TDC-3", sealed(payloadOf(tdcOfEmptyRecords(2'000'000))), kTdcName},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Checks the premise: the file stays under 16 KiB while it announces 2,000,000 samples.
        EXPECT_LT(c.file.size(), 16 * 1024);
        DiveLoadResult result;
        EXPECT_FALSE(LoadDiveRecordFromBytes(c.file, result, c.fileName));
        EXPECT_EQ(result.LoadError, leDefective);
        EXPECT_TRUE(result.dive.Segment.empty());
    }
}

TEST(DiveLoader, LogsThatJustFitAreRead)
{
    const QByteArray log = x1WithSamples(50, true).build();
    DiveLoadResult result;
    ASSERT_TRUE(LoadDiveRecordFromBytes(sealed(payloadOf(log)), result, kX1Name));
    // The same 22-byte-sample log that is refused when cut by one byte loads whole. For X1,
    // SegCount is two above the sample count, so 50 gives 52.
    EXPECT_EQ(result.dive.Info.SegCount, 52);

    // The most samples a log may announce.
    ASSERT_TRUE(LoadDiveRecordFromBytes(sealed(payloadOf(x1OfZeroSamples(DeviceLogTables::kMaxSamples))),
                                        result, kX1Name));
    // At exactly kMaxSamples both kinds load. X1 again adds two, while TDC-3 empty records count
    // one each.
    EXPECT_EQ(result.dive.Info.SegCount, DeviceLogTables::kMaxSamples + 2);
    ASSERT_TRUE(LoadDiveRecordFromBytes(sealed(payloadOf(tdcOfEmptyRecords(DeviceLogTables::kMaxSamples))),
                                        result, kTdcName));
    EXPECT_EQ(result.dive.Info.SegCount, DeviceLogTables::kMaxSamples);

    // A TDC-3 record whose fields run past the data ends the walk there.
    QByteArray tdc = tdcWithSamples(4).withoutEndRecord().recordCount(100).build();
    // Announces 100 records, but after four whole samples the data ends inside a fifth record that
    // is missing its last byte.
    tdc += TdcLogBuilder::encodeRecord({.errors = 1, .depthCm = 9000}, 1).chopped(1);
    ASSERT_TRUE(LoadDiveRecordFromBytes(sealed(payloadOf(tdc)), result, kTdcName));
    // SegCount 5 and MaxDepth 3 show that the walk stopped without a refusal. The deepest whole
    // sample is 300 cm, and the 9000 cm in the cut record never counts.
    EXPECT_EQ(result.dive.Info.SegCount, 5);
    EXPECT_FLOAT_EQ(result.dive.Info.MaxDepth, 3);
}

TEST(DiveLoader, PlainLegacyFilesAreRead)
{
    // plain() writes the file unsealed, and it loads like a sealed one: three samples give
    // SegCount 5.
    const TSWDive dive = loadDive(x1WithSamples(3).diveFile().plain());
    EXPECT_EQ(dive.Info.SegCount, 5);
}

TEST(DiveLoader, DescriptionIsCopiedUpToItsTerminator)
{
    QByteArray notes("Reef\r\n\"Nice, calm\"");
    notes += '\0';
    notes += "left over from an older text";
    const TSWDive dive = loadDive(x1WithSamples(1).diveFile().description(notes));
    // "Reef\r\n\"Nice, calm\"" is 18 characters, so the 256-byte field keeps those and is zero
    // after them. The text behind the NUL does not survive.
    const QByteArray expected = QByteArray("Reef\r\n\"Nice, calm\"") + QByteArray(256 - 18, '\0');
    EXPECT_EQ(QByteArray(dive.Info.Description.data(), 256), expected);
}

TEST(DiveLoader, LoadsFilesFromTheStore)
{
    TestHome home;
    // diveNumber(9) appears as 009 in the written name, which the endsWith check below confirms.
    const QString x1 = x1WithSamples(4).diveNumber(9).diveFile().writeTo(home.folders().storeFolder);
    const QString tdc = tdcWithSamples(6).diveFile().writeTo(home.folders().storeFolder);
    ASSERT_FALSE(x1.isEmpty());
    ASSERT_FALSE(tdc.isEmpty());
    EXPECT_TRUE(x1.endsWith(QStringLiteral("00004711_009_12-Mar-2024.nrdive")));

    DiveLoadResult result;
    ASSERT_TRUE(LoadDiveRecord(x1, result));
    EXPECT_EQ(result.dive.Info.DiveNumber, 9);
    EXPECT_FALSE(result.IsTDCDive);
    ASSERT_TRUE(LoadDiveRecord(tdc, result));
    EXPECT_TRUE(result.IsTDCDive);
    // Six TDC-3 samples give SegCount 7.
    EXPECT_EQ(result.dive.Info.SegCount, 7);
}

// The load starts with error 2 and nothing in a file that cannot be opened changes it.
TEST(DiveLoader, FilesThatCannotBeOpenedKeepTheUnknownError)
{
    TestHome home;
    // One path is a folder named like a dive file and the other does not exist. Both must fail
    // with leNotKnown untouched.
    const QString folder = home.storeFile(QStringLiteral("00004711_002_12-Mar-2024.nrdive"));
    ASSERT_TRUE(QDir().mkpath(folder));
    for (const QString &path : {home.storeFile(QStringLiteral("00004711_003_12-Mar-2024.nrdive")), folder}) {
        SCOPED_TRACE(path.toStdString());
        DiveLoadResult result;
        EXPECT_FALSE(LoadDiveRecord(path, result));
        EXPECT_EQ(result.LoadError, leNotKnown);
        EXPECT_EQ(
            LoadErrorText(result.LoadError),
            QStringLiteral(
                "Cannot access a dive data file from the drive.|The error is not known at this point."));
        EXPECT_EQ(result.X1SamplePeriodx4, -1);
    }
}

TEST(DiveLoader, EachLoadKeepsItsOwnOutcome)
{
    const QByteArray x1 = x1WithSamples(30).diveFile().bytes();
    // firmware(305) is expected back as the text "3.05".
    const QByteArray tdc = tdcWithSamples(30).firmware(305).diveFile().bytes();
    const QByteArray tooFew = tdcWithSamples(1).diveFile().bytes();
    std::atomic<int> wrong{0};
    const auto loop = [&](const QByteArray &bytes, const QString &name, bool ok, int error,
                          QString firmware) {
        // Runs 300 loads per thread. Any result holding another thread's outcome, error or
        // firmware text bumps the shared atomic counter.
        for (int i = 0; i < 300; ++i) {
            DiveLoadResult result;
            if (LoadDiveRecordFromBytes(bytes, result, name) != ok || result.LoadError != error ||
                result.FirmwareText != firmware)
                ++wrong;
        }
    };
    // std::cref hands the byte arrays to the threads by reference. They outlive the joins below.
    std::thread a(loop, std::cref(x1), kX1Name, true, leSuccess, QStringLiteral("2.13-X1"));
    std::thread b(loop, std::cref(tdc), kTdcName, true, leSuccess, QStringLiteral("3.05"));
    std::thread c(loop, std::cref(tooFew), kTdcName, false, leTooShort, QString());
    a.join();
    b.join();
    c.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST(DiveLoader, ErrorTexts)
{
    // Each message holds two parts joined by '|'. Code 2 is the text already checked for
    // leNotKnown, and code 0 reads "NoError".
    EXPECT_EQ(LoadErrorText(1),
              QStringLiteral("Cannot access a dive data file from the drive.|The dive log does "
                             "not have enough saved data points (too short)."));
    EXPECT_EQ(LoadErrorText(2),
              QStringLiteral(
                  "Cannot access a dive data file from the drive.|The error is not known at this point."));
    EXPECT_EQ(
        LoadErrorText(3),
        QStringLiteral("Cannot access a dive data file from the drive.|The data log format is defective."));
    EXPECT_EQ(LoadErrorText(0), QStringLiteral("NoError"));
}

// A stop at 6 m, a gap without stop, a stop at 3 m, the surface.
X1LogBuilder decoProfile(int periodIndex, int gap, int tailStops = 10)
{
    // The profile is 5 samples at 20 m, 10 at the 6 m stop, `gap` samples at 4.5 m with NDL 50 and
    // no stop, tailStops at the 3 m stop, then 5 at 1 m.
    X1LogBuilder b = X1LogBuilder().periodIndex(periodIndex).gas({.n2 = 79});
    for (int i = 0; i < 5; ++i)
        b.sample({.depthCm = 2000, .minutes = 8});
    for (int i = 0; i < 10; ++i)
        b.sample({.depthCm = 600, .firstStopCm = 600, .minutes = 12, .stopTime = 2});
    for (int i = 0; i < gap; ++i)
        b.sample({.depthCm = 450, .minutes = 50});
    for (int i = 0; i < tailStops; ++i)
        b.sample({.depthCm = 300, .firstStopCm = 300, .minutes = 5, .stopTime = 3});
    for (int i = 0; i < 5; ++i)
        b.sample({.depthCm = 100, .minutes = 99});
    return b;
}

TEST(DiveLoader, DecompressionGapsAreBridged)
{
    struct Case
    {
        const char *name;
        int periodIndex, gap;
        bool filled;
    };
    // Case names give periodIndex 2 as 1 s a sample and 3 as 2 s. So the limit is two minutes: 120
    // samples at 1 s or 60 at 2 s are bridged, and one more sample is not.
    const Case cases[] = {
        {"90 s at 1 s", 2, 90, true},        {"two minutes at 1 s", 2, 120, true},
        {"121 s at 1 s", 2, 121, false},     {"3 minutes at 1 s", 2, 180, false},
        {"two minutes at 2 s", 3, 60, true}, {"122 s at 2 s", 3, 61, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Segment 1 holds the first sample.
        const TSWDive dive = loadDive(decoProfile(c.periodIndex, c.gap).diveFile());
        // Before the first stop nothing is filled.
        for (int i = 1; i <= 5; ++i)
            EXPECT_EQ(dive.Segment[size_t(i)].FirstStopDepth, 0);
        // The gap samples are segments 16 to 15 + gap, after 5 deep and 10 stop samples. With 10
        // tail stops, the surface samples are segments 26 + gap to 30 + gap.
        for (int i = 16; i < 16 + c.gap; ++i) {
            const TDiveSeg &seg = dive.Segment[size_t(i)];
            // A bridged gap takes the closing stop's values: 3 m, 3 min and TTS 5. NDL keeps the
            // gap samples' own 50 in both outcomes.
            ASSERT_EQ(seg.FirstStopDepth, c.filled ? 3 : 0) << i;
            EXPECT_EQ(seg.FirstStopTime, c.filled ? 3 : 0);
            EXPECT_EQ(seg.TTS, c.filled ? 5 : 0);
            EXPECT_EQ(seg.NDL, 50);
        }
        // After the last stop nothing follows to bridge to.
        for (int i = 26 + c.gap; i <= 30 + c.gap; ++i)
            EXPECT_EQ(dive.Segment[size_t(i)].FirstStopDepth, 0);
    }
}

TEST(DiveLoader, GapBridgingIgnoresTheLastSample)
{
    const TSWDive dive = loadDive(X1LogBuilder()
                                      .gas({.n2 = 79})
                                      .sample({.firstStopCm = 600, .stopTime = 1})
                                      .sample({})
                                      .sample({})
                                      .sample({.firstStopCm = 300, .stopTime = 1})
                                      .diveFile());
    // The 3 m stop is the final sample, so segments 2 and 3 between the two stops stay unfilled.
    EXPECT_EQ(dive.Segment[2].FirstStopDepth, 0);
    EXPECT_EQ(dive.Segment[3].FirstStopDepth, 0);
}

TEST(DiveLoader, TdcGapsAreBridgedToo)
{
    // The closing stop is followed by records that change nothing, or by records that carry only the
    // depth (the common case, decoded in runs).
    for (const bool depthOnlyTail : {false, true}) {
        SCOPED_TRACE(depthOnlyTail ? "depth-only tail" : "empty tail");
        // At 2 s a record, the 30 records bridged below span one minute.
        TdcLogBuilder b = TdcLogBuilder().gas(kAir).periodSeconds(2).sample({.depthCm = 900});
        b.sample({.stopDepthCm = 600, .tts = 9, .stopOrNdl = TdcSample::stopTime(1)});
        // This record clears the 6 m stop. Segment 0 is the 9 m record, so this one is segment 2
        // and the 29 empty records follow as 3 to 31.
        b.sample({.stopDepthCm = 0, .tts = 0, .stopOrNdl = TdcSample::ndl(40)});
        for (int i = 0; i < 29; ++i)
            b.emptyRecord();
        b.sample({.stopDepthCm = 300, .tts = 4, .stopOrNdl = TdcSample::stopTime(2)});
        if (depthOnlyTail)
            b.sample({.depthCm = 320}).sample({.depthCm = 310});
        else
            b.sample({}).sample({});
        const TSWDive dive = loadDive(b.diveFile());
        // Segments 2 to 31, from the record that clears the first stop up to the 3 m stop, all
        // take that stop's values.
        for (int i = 2; i <= 31; ++i) {
            EXPECT_EQ(dive.Segment[size_t(i)].FirstStopDepth, 3) << i;
            EXPECT_EQ(dive.Segment[size_t(i)].TTS, 4) << i;
            EXPECT_EQ(dive.Segment[size_t(i)].FirstStopTime, 2) << i;
        }
    }
}

} // namespace
