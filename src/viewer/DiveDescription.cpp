/*
 * Reads and writes the dive notes. loadLines takes them from the 256-byte description block as
 * comma text, or from the side .txt file when the block is empty. plan turns the memo's lines back
 * into a block and decides whether they fit or must go to the side file. writeToDiveFile and
 * writeSideFile then store the result. The block holds a NUL-terminated ANSI string, so stored
 * text has at most 255 bytes.
 */
#include "DiveDescription.h"

#include "Ansi.h"
#include "AtomicFile.h"
#include "CommaText.h"
#include "DiveStream.h"

#include <cstring>

namespace DiveDescription {

QString sideFileName(const QString &diveFile)
{
    // The extension is matched without regard to case and only its last occurrence is cut; a name
    // without it just gets .txt added, e.g. dive.NRDIVE gives dive.txt and notes gives notes.txt.
    const qsizetype at = diveFile.lastIndexOf(QLatin1String(".nrdive"), -1, Qt::CaseInsensitive);
    return (at < 0 ? diveFile : diveFile.left(at)) + QStringLiteral(".txt");
}

QString headerText(const std::array<char, 256> &description)
{
    // The text ends at the first NUL; a block with none is read whole, all 256 bytes.
    const auto end = std::find(description.begin(), description.end(), '\0');
    return Ansi::fromAnsi(QByteArrayView(description.data(), end - description.begin()));
}

std::optional<QStringList> loadLines(const std::array<char, 256> &description, const QString &diveFile,
                                     QString *error)
{
    const QString text = headerText(description);
    if (text.isEmpty()) {
        QByteArray bytes;
        // Any result but a successful read, a missing file included, returns nothing.
        if (AtomicFile::readIfExists(sideFileName(diveFile), bytes, error) != AtomicFile::ReadResult::Read)
            return std::nullopt;
        QString content = Ansi::fromAnsi(bytes);
        // Windows line ends become single ones, and one trailing line end is dropped so that the
        // CRLF after the last line written by writeSideFile yields no extra empty line.
        content.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        if (content.endsWith(u'\n'))
            content.chop(1);
        return content.split(u'\n');
    }
    return CommaText::split(text);
}

Plan plan(const QStringList &memoLines, const std::array<char, 256> &current)
{
    Plan result;
    QString text = CommaText::join(memoLines);
    // A single empty memo line joins to a pair of quotes; it is stored as an empty block instead,
    // so it compares equal to a block that had no notes.
    if (text == QLatin1String("\"\""))
        text.clear();
    result.description = QByteArray(kDescriptionSize, '\0');
    const bool currentEmpty = current[0] == '\0';
    // Up to 255 characters fit, keeping the last byte NUL; left() also bounds the converted bytes
    // to 255.
    if (text.size() <= kDescriptionSize - 1) {
        const QByteArray ansi = Ansi::toAnsi(text).left(kDescriptionSize - 1);
        std::memcpy(result.description.data(), ansi.constData(), std::size_t(ansi.size()));
        // All 256 bytes are compared, so anything after the old terminator that is not NUL counts
        // as a change too.
        result.changed = std::memcmp(result.description.constData(), current.data(), kDescriptionSize) != 0;
    } else {
        result.toSideFile = true;
        // Too long for the block: the new block stays all NULs, and it is a change only if the
        // file's block still holds text.
        result.changed = !currentEmpty;
    }
    return result;
}

bool writeToDiveFile(const QString &diveFile, const QByteArray &description, QString *error)
{
    QByteArray stream;
    if (!AtomicFile::read(diveFile, stream, error))
        return false;
    const DiveFileForm form = diveFileForm(stream);
    // A server-keyed file, one whose unseal returns nonzero, or one shorter than the block is left
    // untouched.
    if (form == DiveFileForm::ServerKeyed || UnsealDiveStream(stream) || stream.size() < kDescriptionSize) {
        if (error)
            *error = QStringLiteral("the dive file cannot be read back");
        return false;
    }
    // The description block is the first 256 bytes of the unsealed stream; description must hold
    // at least that many bytes.
    std::memcpy(stream.data(), description.constData(), kDescriptionSize);
    if (!SealDiveStream(stream)) {
        if (error)
            *error = QStringLiteral("the dive cannot be sealed (the compressor failed)");
        return false;
    }
    return AtomicFile::write(diveFile, stream, error);
}

bool writeSideFile(const QString &path, const QStringList &lines, QString *error)
{
    QByteArray content;
    for (const QString &line : lines)
        content += Ansi::toAnsi(line) + "\r\n";
    return AtomicFile::write(path, content, error);
}

} // namespace DiveDescription
