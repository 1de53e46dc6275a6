#pragma once

#include <QString>
#include <QStringList>

#include <memory>

// An INI file with the behaviour the store's side files rely on: sections and keys keep file order,
// names compare without regard to case, text is Windows-1252 with CR LF line ends, and a missing file
// reads as empty. The file is read when the object is made; every write reloads it, applies the change
// and replaces the file atomically under the lock of its folder (StoreLock), so each call stands on
// its own the way the Windows profile functions do. A file that is there but cannot be read reads as empty
// too, but every write to it is refused, leaving it as it is.
class IniFile
{
public:
    explicit IniFile(QString path);
    ~IniFile();
    IniFile(const IniFile &) = delete;
    IniFile &operator=(const IniFile &) = delete;

    const QString &path() const { return m_path; }
    // False when the file is there but could not be read (as of the last read).
    bool readable() const { return m_readError.isEmpty(); }
    // Why the last read or write failed.
    const QString &errorString() const { return m_error; }

    QStringList sections() const;
    bool sectionExists(const QString &section) const;
    // Key names of a section in file order.
    QStringList keys(const QString &section) const;
    // The whole section as "key=value" lines in file order.
    QStringList sectionValues(const QString &section) const;
    bool valueExists(const QString &section, const QString &key) const;
    QString readString(const QString &section, const QString &key, const QString &defaultValue = {}) const;
    int readInteger(const QString &section, const QString &key, int defaultValue) const;

    bool writeString(const QString &section, const QString &key, const QString &value);
    bool writeInteger(const QString &section, const QString &key, int value);
    // Several keys of one section written in one replacement of the file.
    bool writeStrings(const QString &section, const QList<std::pair<QString, QString>> &values);
    struct Entry
    {
        QString section;
        QString key;
        QString value;
    };
    // Keys of any sections written in one replacement of the file.
    bool writeEntries(const QList<Entry> &entries);
    bool deleteKey(const QString &section, const QString &key);
    bool eraseSection(const QString &section);

private:
    struct Data;
    template<typename Change> bool change(Change &&apply);
    void reload();

    QString m_path;
    QString m_readError;
    QString m_error;
    std::unique_ptr<Data> m_data;
};
