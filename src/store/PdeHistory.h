#pragma once

#include "PdeData.h"

#include <QList>
#include <QLocale>
#include <QString>

// The rows of the PDE upload history: the dive read last comes first.
namespace PdeHistory {

struct Row
{
    QString key;
    int state = 0;
    QString status;
    int image = 1; // 1 pending, 2 completed, 3 failed or excluded
    QString dateSent;
    int position = 0; // in the file, from 1
};

QList<Row> Rows(const PdeData::DiveStates &states, const QLocale &locale = QLocale());

// "Do not submit this dive" checked or cleared for the dive of the key: its file is loaded and the
// state set under the key the dive itself gives. False when there is no such file or it cannot be
// loaded; nothing changes then.
bool SetExcluded(const QString &key, bool excluded);

} // namespace PdeHistory
