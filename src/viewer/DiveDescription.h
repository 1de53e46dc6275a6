#pragma once

#include "DiveRecord.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// The dive notes: kept in the dive file's 256-byte description block as comma text, or, when too
// long for it, in a .txt file beside the dive file.
namespace DiveDescription {

constexpr int kDescriptionSize = 256;

QString sideFileName(const QString &diveFile);
QString headerText(const std::array<char, 256> &description);

// The notes to show for a loaded dive; nothing when it has none (the placeholder stays). A side file
// that is there but cannot be read gives nothing too, with the reason in error: the notes must then
// not be written over.
std::optional<QStringList> loadLines(const std::array<char, 256> &description, const QString &diveFile,
                                     QString *error = nullptr);

struct Plan
{
    QByteArray description;  // the new 256-byte block
    bool changed = false;    // differs from the block in the file
    bool toSideFile = false; // the notes are too long for the block
};

// What closing the window does with the memo's lines.
Plan plan(const QStringList &memoLines, const std::array<char, 256> &current);

// Replaces the description block of a stored dive: read, unseal, change, seal, replace in one step.
// Refuses files it cannot unseal rather than writing a damaged dive.
bool writeToDiveFile(const QString &diveFile, const QByteArray &description, QString *error = nullptr);

bool writeSideFile(const QString &path, const QStringList &lines, QString *error = nullptr);

} // namespace DiveDescription
