#include "base/globals.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <QString>

#include "platform/errors.h"
#include "platform/messages.h"
#include "platform/qtext.h"
#include "platform/textlimit.h"
#include "platform/wholefile.h"

namespace fs = std::filesystem;

std::string pathsep;
std::string datadir;
std::string progdir;
TCfgRec cfg;
std::string exportdir;
bool gmrsmode = false;
std::string cursession;
std::int16_t dlgresult = 0;
bool nodbdir = false;
bool found = false;
bool namesearch = false;
bool weekly = false;
bool statecancel = false;
std::vector<std::string> statelist;
const std::string vercaption = "Corvane v2.0.3";

std::string TCfgText::str() const { return std::string(data, len); }

void TCfgText::set(const std::string& s) {
    const std::string kept = plat::CutToBytes(s, sizeof data);
    len = static_cast<std::uint8_t>(kept.size());
    std::memset(data, 0, sizeof data);
    std::memcpy(data, kept.data(), len);
}

namespace {

// The data folder is the user's default place rather than one LOCALAPPDATA names.
bool defaultDataFolder = false;

std::string UserDataBase() {
    defaultDataFolder = false;
    if (const char* local = std::getenv("LOCALAPPDATA"); local && *local) return local;
    defaultDataFolder = true;
    const char* home = std::getenv("HOME");
    if (!home || !*home) {
        const passwd* pw = getpwuid(getuid());
        home = pw ? pw->pw_dir : "";
    }
    return std::string(home) + pathsep + ".local" + pathsep + "share";
}

std::string CfgPath() { return datadir + "net.cfg"; }

bool IsUtf8(const std::string& bytes) { return plat::fromQ(plat::toQ(bytes)) == bytes; }

// Text a user could have typed: whole UTF-8 characters and no control characters.
bool Readable(const std::string& text) {
    if (std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }))
        return false;
    return IsUtf8(text);
}

// Records written by other programs or edited by hand hold single-byte text.
QString FromWindows1252(const std::string& bytes) {
    // 0x80 to 0x9F; the five bytes the code page leaves unassigned stay control characters.
    static const char16_t high[32] = {0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x8D,   0x017D, 0x8F,
                                      0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178};
    QString text;
    text.reserve(static_cast<qsizetype>(bytes.size()));
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        text += QChar(b >= 0x80 && b < 0xA0 ? high[b - 0x80] : char16_t{b});
    }
    return text;
}

// A full field whose last character the 255-byte cut split keeps the whole characters before it.
std::string WithoutSplitCharacter(const std::string& bytes) {
    for (std::size_t tail = 1; tail < 4 && tail < bytes.size(); ++tail) {
        const auto lead = static_cast<unsigned char>(bytes[bytes.size() - tail]);
        if (lead >= 0xC2) return bytes.substr(0, bytes.size() - tail);
        if ((lead & 0xC0) != 0x80) break;
    }
    return bytes;
}

// A field's text as the dialog would take it: UTF-8 as it is, other bytes as Windows-1252, without
// control characters.
std::string RecordText(const TCfgText& field) {
    std::string bytes = field.str();
    if (field.len == sizeof field.data && !IsUtf8(bytes) && IsUtf8(WithoutSplitCharacter(bytes)))
        bytes = WithoutSplitCharacter(bytes);
    int caret = 0;
    return plat::fromQ(plat::StorableText(IsUtf8(bytes) ? plat::toQ(bytes) : FromWindows1252(bytes), false, caret));
}

// A folder text from the file is used only when it names a full path: a relative one would land in
// whatever folder the program was started from.
bool UsableFolder(const std::string& text) { return text.empty() || (Readable(text) && fs::path(text).is_absolute()); }

// One level only: a missing parent is an error that names it, as is a file in the folder's place.
void MakeFolder(const std::string& name) {
    std::error_code ec;
    if (fs::is_directory(name, ec)) return;
    if (!fs::create_directory(name, ec) && !ec) ec = std::make_error_code(std::errc::file_exists);
    fs::path folder(name);
    if (!folder.has_filename()) folder = folder.parent_path();
    // A link to a folder that is gone (a stick not plugged in) is named with its target.
    std::error_code noLink;
    const fs::path target = (folder.parent_path() / fs::read_symlink(folder, noLink)).lexically_normal();
    if (ec == std::errc::file_exists && !noLink && !fs::exists(folder, noLink))
        throw plat::IoError(name, "The folder is a link to \"" + target.string() + "\", which does not exist");
    if (ec == std::errc::no_such_file_or_directory)
        throw plat::IoError(name, "Cannot make the folder, as its parent \"" + folder.parent_path().string() +
                                      "\" does not exist");
    if (ec) throw plat::IoError(name, ec.message());
}

// A name the reader would refuse at the next start is not kept.
void EnsureFolder(const std::string& name) {
    if (name.empty()) return;
    if (!Readable(name)) throw plat::IoError(name, "A folder name with a control character is not kept");
    if (!UsableFolder(name)) throw plat::IoError(name, "Not a full folder path");
    MakeFolder(name);
}

void MakeConfigFolders() {
    const std::string dldir = cfg.dldir.str();
    EnsureFolder(cfg.dbdir.str());
    EnsureFolder(dldir);
    // Without a download folder there is nothing for the two subfolders to go with.
    if (!dldir.empty()) {
        EnsureFolder(dldir + "gmrs");
        EnsureFolder(dldir + "ham");
    }
    EnsureFolder(cfg.expdir.str());
}

// Reads at most one record; answers how many bytes the file holds (one more than a record when it is
// longer), or -1 when it cannot be read at all.
long ReadRecord(const std::string& path, TCfgRec& rec) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return -1;
    rec = TCfgRec{};
    std::size_t n = std::fread(&rec, 1, sizeof rec, f);
    if (n == sizeof rec && std::fgetc(f) != EOF) ++n;
    const bool failed = std::ferror(f);
    std::fclose(f);
    return failed ? -1 : static_cast<long>(n);
}

// Reads the text fields as text and answers whether the folders can all be used.
bool Repair(TCfgRec& rec) {
    for (TCfgText* t : {&rec.orgname, &rec.orgaddr, &rec.orgcity, &rec.orgstate, &rec.orgzip, &rec.orgphone,
                        &rec.orgcontact, &rec.prnname})
        if (const std::string text = RecordText(*t); text != t->str()) t->set(text);
    return UsableFolder(rec.dbdir.str()) && UsableFolder(rec.expdir.str()) && UsableFolder(rec.dldir.str());
}

void SetDefaultFolders() {
    cfg.dbdir.set(datadir);
    cfg.expdir.set(datadir + "export" + pathsep);
    cfg.dldir.set(datadir + "download" + pathsep);
}

}  // namespace

void InitFolders(const std::string& exeFolder) {
    pathsep = std::string(1, static_cast<char>(fs::path::preferred_separator));
    datadir = UserDataBase() + pathsep + "Corvane" + pathsep;
    std::string exe = exeFolder;
    while (!exe.empty() && exe.back() == pathsep[0]) exe.pop_back();
    progdir = exe + pathsep;
}

void MakeDataFolder() {
    if (!defaultDataFolder) return MakeFolder(datadir);
    // A fresh account may not have the user's data folders yet.
    std::error_code ec;
    fs::create_directories(datadir, ec);
    if (ec) throw plat::IoError(datadir, ec.message());
}

void LoadConfig() {
    const std::string path = CfgPath();
    TCfgRec rec;
    const long n = ReadRecord(path, rec);
    const bool missing = n < 0;
    bool sound = false;
    if (!missing) {
        // A record of the earlier layout ends before defmode, which the read left at 0 (GMRS); of a
        // longer file the first record is used.
        const bool whole = n == static_cast<long>(TOldCfgRecSize) || n >= static_cast<long>(sizeof rec);
        sound = Repair(rec) && whole;
        cfg = rec;
        if (!sound)
            plat::ReportError("The configuration file " + path +
                              " is damaged. Corvane asks for the configuration again, keeping what could be read; "
                              "the file stays as it is until the configuration is saved.");
    }
    dlgresult = 1;
    nodbdir = !sound || cfg.dbdir.str().empty();
    // Missing, unreadable or damaged: the texts that could be read stay, the folders start over.
    if (!sound) SetDefaultFolders();
    // The operator's record is only ever replaced by what they save; a missing one is made now.
    if (missing) {
        std::error_code ec;
        fs::remove(path, ec);
        EnsureFoldersAndSaveConfig();
    } else if (sound) {
        MakeConfigFolders();
        exportdir = cfg.expdir.str();
    }
    gmrsmode = cfg.defmode == 0;
}

void EnsureFoldersAndSaveConfig() {
    MakeConfigFolders();
    plat::WholeFile file(CfgPath());
    file.write(reinterpret_cast<const char*>(&cfg), sizeof cfg);
    file.commit();
    exportdir = cfg.expdir.str();
}
