#pragma once

#include <QByteArray>

// One gas table entry as the device logs store it (6 bytes), for the log builders.
struct LogGas
{
    int setPoint = 0;
    int n2 = 0; // percent; oxygen is 100 - n2 - he
    int he = 0; // percent
    int fromDepth = 0;
    int gasSet = 0;
    int tableIndex = 0;

    QByteArray bytes() const;
};
