// Writes the seed archives of the restore fuzz target into the folder named by its argument: a
// backup of a small store, and one with entries the restore refuses.
#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

#include <zip.h>

#include <cstdio>

namespace {

// One archive member; with symbolicLink set, content is stored as the link's target.
struct Entry
{
    const char *name;
    QByteArray content;
    bool symbolicLink = false;
};

// Creates or truncates the archive at path; returns false if opening, adding an entry or closing
// fails.
bool writeArchive(const QString &path, const QList<Entry> &entries)
{
    int code = 0;
    zip_t *zip = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!zip)
        return false;
    for (const Entry &entry : entries) {
        // With freep 0, libzip borrows the bytes without owning them and reads them only at
        // zip_close, so entries must stay alive until then, as the const reference ensures.
        zip_source_t *source =
            zip_source_buffer(zip, entry.content.constData(), zip_uint64_t(entry.content.size()), 0);
        const zip_int64_t index = zip_file_add(zip, entry.name, source, 0);
        if (index < 0)
            return false;
        if (entry.symbolicLink)
            zip_file_set_external_attributes(zip, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX, 0120777u << 16);
    }
    return zip_close(zip) == 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: restore_seed_writer FOLDER\n");
        return 1;
    }
    const QString folder = QFile::decodeName(argv[1]) + u'/';
    const QByteArray bookmark(68, '\0');
    // The && means hostile.zip is only written if backup.zip succeeded; either failure gives exit
    // code 2.
    const bool ok =
        writeArchive(
            folder + QStringLiteral("backup.zip"),
            {{"00004711_001_12Mar2024.nrdive", QByteArray(300, 'd')},
             {"CheckList.txt", "list"},
             {"Bookmarks.dat", bookmark},
             {"4711_45000_o.calib", QByteArray(511, 'c')},
             {"sn_map.ini",
              "[DEVICE_SN_MAP]\r\na=00004711\r\n[FILENAME_ALIAS]\r\n00004711_001_12Mar2024=Reef\r\n"}}) &&
        writeArchive(folder + QStringLiteral("hostile.zip"), {{"../evil.nrdive", "x"},
                                                              {"/tmp/evil.txt", "x"},
                                                              {"sub/inner.calib", "x"},
                                                              {"link.nrdive", "/etc/passwd", true},
                                                              {"divesmry.dat", "x"}});
    return ok ? 0 : 2;
}
