/*
 * Checks that a dive file saved by a transfer loads back with the same number, serial and
 * per-sample values as the X1 log it was built from, and that the upload entry matches it. The
 * loaded record, the flash dive and the log's sample table are compared side by side.
 */
#pragma once

#include "DiveLoader.h"
#include "DiveRecordCodec.h"
#include "X1FlashImageBuilder.h"

#include <gtest/gtest.h>

#include <QString>

// The saved file decodes to the log's samples, and the new-dive entry carries the decoded header.
inline void expectDecodesToLog(const QString &path, const X1LogBuilder &log, const TNewDiveUpload &upload,
                               const QByteArray &serial = "123456")
{
    DiveLoadResult loaded;
    ASSERT_TRUE(LoadDiveRecord(path, loaded)) << path.toStdString();
    const X1FlashDive flash = X1FlashImageBuilder::dive(log);
    const std::vector<X1Sample> &samples = log.sampleTable();
    const TSWDive &dive = loaded.dive;
    EXPECT_EQ(dive.Info.DiveNumber, flash.number);
    EXPECT_EQ(dive.Info.DC_sn, serial);
    // Sample k sits at segment k + 1, with one extra segment on each side. For example, 50 samples
    // need 52 segments.
    ASSERT_EQ(dive.Segment.size(), samples.size() + 2);
    // Flags 5 set bits 0 and 2, so depth and temperature are checked along with the NDL, error,
    // circuit and sensor fields.
    const bool gasTable = (flash.flags & 3) != 0;
    const bool sensors = (flash.flags & 4) != 0;
    ASSERT_EQ(dive.PO2Array.empty(), !sensors);
    for (size_t k = 0; k < samples.size(); ++k) {
        const TDiveSeg &seg = dive.Segment[k + 1];
        SCOPED_TRACE(::testing::Message() << "dive " << flash.number << " sample " << k);
        EXPECT_FLOAT_EQ(seg.Depth, float(samples[k].depthCm / 100.0));
        EXPECT_FLOAT_EQ(seg.WaterTemp, float(samples[k].temp));
        EXPECT_EQ(seg.CircuitType, !gasTable ? ctNone : samples[k].setpoint ? ctClosed : ctOpen);
        if (gasTable) {
            EXPECT_EQ(seg.NDL, samples[k].minutes);
            EXPECT_EQ(seg.ErrorFlags, std::uint32_t(samples[k].errors));
        }
        if (sensors) {
            EXPECT_EQ(dive.PO2Array.at(k + 1), samples[k].sensor);
        }
    }
    EXPECT_EQ(upload.DiveNumber, flash.number);
    EXPECT_EQ(upload.DiveSn, QString::fromLatin1(serial));
    // The header is compared as encoded bytes, so every field is covered without naming each one.
    EXPECT_EQ(DiveRecordCodec::encodeDiveData(upload.DiveData), DiveRecordCodec::encodeDiveData(dive.Info));
}
