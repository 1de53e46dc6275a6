/*
 * Wraps SimpleIni for INI files: reads go to the parsed copy loaded at construction, with names
 * and texts converted between QString and Windows-1252 by the Ansi helpers, and name lists put
 * back into file order. Every write goes through change, which takes the folder's StoreLock,
 * reloads the file, refuses it if it could not be read, applies one edit to the parsed copy, saves
 * with CR LF line ends and replaces the file through AtomicFile. m_readError holds the outcome of
 * the last load, m_error that of the last read or write.
 */
#include "IniFile.h"

#include "Ansi.h"
#include "AtomicFile.h"
#include "StoreLock.h"

#include <QFileInfo>

#define SI_NO_CONVERSION
#define SI_IMPLEMENTATION
#include <SimpleIni.h>

#include <list>

struct IniFile::Data
{
    // The three flags turn off UTF-8 handling, repeated keys and multi-line values; CSimpleIniA
    // compares names without regard to case.
    CSimpleIniA ini{false, false, false};
};

namespace {

std::string ansi(const QString &text)
{
    return Ansi::toAnsi(text).toStdString();
}

QString fromAnsi(const char *text)
{
    // A null pointer, from a missing value or name, becomes an empty string.
    return text ? Ansi::fromAnsi(QByteArrayView(text)) : QString();
}

template<typename Entries> void sortByFileOrder(Entries &entries)
{
    // SimpleIni lists names in its own map order; LoadOrder sorts them back into the order they
    // were read or added.
    entries.sort(CSimpleIniA::Entry::LoadOrder());
}

} // namespace

IniFile::IniFile(QString path) : m_path(std::move(path)), m_data(std::make_unique<Data>())
{
    reload();
}

IniFile::~IniFile() = default;

void IniFile::reload()
{
    // Reset first, so that a missing or unreadable file keeps nothing from an earlier load.
    m_data->ini.Reset();
    // Saved lines come out as key=value, with no blanks around the sign.
    m_data->ini.SetSpaces(false);
    QByteArray bytes;
    m_readError.clear();
    if (AtomicFile::readIfExists(m_path, bytes, &m_readError) == AtomicFile::ReadResult::Read) {
        // The parser ends at a NUL byte (a crash can leave a block of them); what follows one would be
        // lost at the next write.
        bytes.removeIf([](char c) { return c == '\0'; });
        m_data->ini.LoadData(bytes.constData(), size_t(bytes.size()));
    }
    // Each load replaces the last error, so the message of a failed write stands only until the
    // next reload.
    m_error = m_readError;
}

QStringList IniFile::sections() const
{
    CSimpleIniA::TNamesDepend names;
    m_data->ini.GetAllSections(names);
    sortByFileOrder(names);
    QStringList result;
    for (const auto &entry : names)
        result << fromAnsi(entry.pItem);
    return result;
}

bool IniFile::sectionExists(const QString &section) const
{
    return m_data->ini.GetSection(ansi(section).c_str()) != nullptr;
}

QStringList IniFile::keys(const QString &section) const
{
    CSimpleIniA::TNamesDepend names;
    m_data->ini.GetAllKeys(ansi(section).c_str(), names);
    sortByFileOrder(names);
    QStringList result;
    for (const auto &entry : names)
        result << fromAnsi(entry.pItem);
    return result;
}

QStringList IniFile::sectionValues(const QString &section) const
{
    const std::string name = ansi(section);
    CSimpleIniA::TNamesDepend names;
    m_data->ini.GetAllKeys(name.c_str(), names);
    sortByFileOrder(names);
    QStringList result;
    for (const auto &entry : names)
        result << fromAnsi(entry.pItem) + u'=' +
                      fromAnsi(m_data->ini.GetValue(name.c_str(), entry.pItem, ""));
    return result;
}

bool IniFile::valueExists(const QString &section, const QString &key) const
{
    // A null default tells a missing key apart from one set to an empty text.
    return m_data->ini.GetValue(ansi(section).c_str(), ansi(key).c_str(), nullptr) != nullptr;
}

QString IniFile::readString(const QString &section, const QString &key, const QString &defaultValue) const
{
    const char *value = m_data->ini.GetValue(ansi(section).c_str(), ansi(key).c_str(), nullptr);
    return value ? fromAnsi(value) : defaultValue;
}

int IniFile::readInteger(const QString &section, const QString &key, int defaultValue) const
{
    bool ok = false;
    const QString text = readString(section, key).trimmed();
    // "0x1F" gives 31 and " 42 " gives 42, while "12abc", an empty value or a missing key gives
    // defaultValue.
    const int value = text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive) ? text.mid(2).toInt(&ok, 16)
                                                                                : text.toInt(&ok);
    return ok ? value : defaultValue;
}

template<typename Change> bool IniFile::change(Change &&apply)
{
    // Other threads and processes change the store's side files too: the change applies to the file
    // as it is now.
    const StoreLock storeLock(QFileInfo(m_path).absolutePath());
    if (!storeLock.locked()) {
        m_error = storeLock.errorString();
        return false;
    }
    // Reloading under the lock keeps the changes other writers made since this object last read
    // the file.
    reload();
    if (!readable()) {
        // The failed read left the parsed copy empty, so saving now would replace the file with
        // only this change.
        m_error = m_readError + QStringLiteral(". It was left as it is.");
        return false;
    }
    apply(m_data->ini);
    std::string text;
    if (m_data->ini.Save(text) < 0) {
        m_error = QStringLiteral("%1 cannot be written").arg(m_path);
        return false;
    }
    QByteArray bytes = QByteArray::fromStdString(text);
    // All line ends become LF first so that existing CR LF pairs do not turn into CR CR LF:
    // "a\r\nb\n" becomes "a\nb\n" and then "a\r\nb\r\n".
    bytes.replace("\r\n", "\n");
    bytes.replace("\n", "\r\n");
    return AtomicFile::write(m_path, bytes, &m_error);
}

bool IniFile::writeString(const QString &section, const QString &key, const QString &value)
{
    return change([&](CSimpleIniA &ini) {
        ini.SetValue(ansi(section).c_str(), ansi(key).c_str(), ansi(value).c_str());
    });
}

bool IniFile::writeInteger(const QString &section, const QString &key, int value)
{
    // Stored in decimal, which readInteger reads back.
    return writeString(section, key, QString::number(value));
}

bool IniFile::writeStrings(const QString &section, const QList<std::pair<QString, QString>> &values)
{
    return change([&](CSimpleIniA &ini) {
        const std::string name = ansi(section);
        for (const auto &[key, value] : values)
            ini.SetValue(name.c_str(), ansi(key).c_str(), ansi(value).c_str());
    });
}

bool IniFile::writeEntries(const QList<Entry> &entries)
{
    return change([&](CSimpleIniA &ini) {
        for (const Entry &entry : entries)
            ini.SetValue(ansi(entry.section).c_str(), ansi(entry.key).c_str(), ansi(entry.value).c_str());
    });
}

bool IniFile::deleteKey(const QString &section, const QString &key)
{
    // The true flag also removes the section when this was its last key.
    return change([&](CSimpleIniA &ini) { ini.Delete(ansi(section).c_str(), ansi(key).c_str(), true); });
}

bool IniFile::eraseSection(const QString &section)
{
    // A null key removes the whole section with all its keys.
    return change([&](CSimpleIniA &ini) { ini.Delete(ansi(section).c_str(), nullptr); });
}
