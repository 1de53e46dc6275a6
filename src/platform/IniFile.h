#pragma once

#include <QString>
#include <QStringList>

#include <memory>

// An INI file with the behaviour the store's side files rely on: sections and keys keep file order,
// names compare without regard to case, text is Windows-1252 with CR LF line ends, and a missing file
// reads as empty. The file is read when the object is made; every write reloads it, applies the change
// and replaces the file atomically under a process-wide lock, so each call stands on its own the way
// the Windows profile functions do.
class IniFile
{
public:
    explicit IniFile(QString path);
    ~IniFile();
    IniFile(const IniFile &) = delete;
    IniFile &operator=(const IniFile &) = delete;

    const QString &path() const { return m_path; }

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
    bool deleteKey(const QString &section, const QString &key);
    bool eraseSection(const QString &section);

private:
    struct Data;
    template<typename Change> bool change(Change &&apply);
    void reload();

    QString m_path;
    std::unique_ptr<Data> m_data;
};
