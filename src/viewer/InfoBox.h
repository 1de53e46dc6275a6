#pragma once

#include "GraphInput.h"

#include <QPoint>
#include <QSize>
#include <QStringList>

// What the information box shows for one sample of the dive.
struct InfoData
{
    QStringList Lines;
    QPoint MouseClick;      // the inspected profile point, paint-box coordinates
    double PixelperRec = 0; // horizontal pixels per sample
    int Sample = -1;        // the inspected sample
};

// The lines of the sample nearest a point of a paint box of the given size, over the same geometry
// as the graph drawn at that size. False (no lines) when the point lies outside the graph rectangle
// or the dive has nothing to draw.
bool BuildInfoData(const GraphInput &input, QSize paintBoxSize, QPoint point, InfoData &info);

// The box's lines for one sample (1 to SegCount - 2).
QStringList infoLines(const GraphInput &input, int sample);

// The sample nearest a time from the start of the dive, kept between the surface brackets.
int sampleAtSeconds(const TSWDive &dive, int X1SamplePeriodx4, double seconds);
