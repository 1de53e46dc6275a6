#pragma once

#include "DiveRecord.h"

#include <QString>

// Statistics of one breathing gas of a dive, built by the dive window.
struct TGasMix
{
    double FO2 = 0;
    double FHe = 0;
    double FN2 = 0;
    std::int32_t Segments = 0;
    float AvDepthATA = 0;
    float Time = 0; // minutes
};

// One tank definition of the gas consumption panel: a 32-byte record.
struct TTankSize
{
    QString Name; // at most 15 characters
    float Size = 0;
    bool Doubled = false;
    float FillPress = 0;
    std::uint32_t Params = 0;
};

struct TFileNameAlias
{
    std::int32_t Index = 0; // position of the dive in the dive list
    QString Alias;
};

// One dive saved by a transfer, for the transfer report.
struct TNewDiveUpload
{
    std::int32_t DiveNumber = 0;
    QString DiveSn;
    TDiveData DiveData;
    QString FileName; // without folder
};
