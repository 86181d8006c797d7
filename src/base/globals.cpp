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

// Text a user could have typed: whole UTF-8 characters and no control characters.
bool Readable(const std::string& text) {
    if (std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }))
        return false;
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toUtf8().toStdString() == text;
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

// Empties the text fields that are not text and answers whether the folders can all be used.
bool Repair(TCfgRec& rec) {
    for (TCfgText* t : {&rec.orgname, &rec.orgaddr, &rec.orgcity, &rec.orgstate, &rec.orgzip, &rec.orgphone,
                        &rec.orgcontact, &rec.prnname})
        if (!Readable(t->str())) t->set("");
    return UsableFolder(rec.dbdir.str()) && UsableFolder(rec.expdir.str()) && UsableFolder(rec.dldir.str());
}

// Written beside the old file and renamed over it, so a failed write keeps the previous record.
void WriteRecord(const std::string& path, const TCfgRec& rec) {
    const std::string tmp = path + ".tmp";
    std::FILE* f = std::fopen(tmp.c_str(), "wb");
    if (!f) throw plat::IoError(path, errno);
    bool ok = std::fwrite(&rec, 1, sizeof rec, f) == sizeof rec && std::fflush(f) == 0;
    int err = errno;
    if (std::fclose(f) != 0 && ok) ok = false, err = errno;
    if (ok && std::rename(tmp.c_str(), path.c_str()) != 0) ok = false, err = errno;
    if (!ok) {
        std::remove(tmp.c_str());
        throw plat::IoError(path, err);
    }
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
    bool sound = false;
    bool damaged = false;
    if (n >= 0) {
        // A record of the earlier layout ends before defmode, which the read left at 0 (GMRS); of a
        // longer file the first record is used.
        const bool whole = n == static_cast<long>(TOldCfgRecSize) || n >= static_cast<long>(sizeof rec);
        sound = Repair(rec) && whole;
        damaged = !sound;
        cfg = rec;
        if (damaged)
            plat::ReportError("The configuration file " + path +
                              " is damaged. Corvane asks for the configuration again, keeping what could be read; "
                              "the file stays as it is until the configuration is saved.");
    }
    dlgresult = 1;
    nodbdir = !sound || cfg.dbdir.str().empty();
    // Missing, unreadable or damaged: the texts that could be read stay, the folders start over.
    if (!sound) SetDefaultFolders();
    // A damaged record is the operator's own: only what they save replaces it.
    if (!damaged) {
        std::error_code ec;
        if (!sound) fs::remove(path, ec);
        EnsureFoldersAndSaveConfig();
    }
    gmrsmode = cfg.defmode == 0;
}

void EnsureFoldersAndSaveConfig() {
    const std::string dldir = cfg.dldir.str();
    EnsureFolder(cfg.dbdir.str());
    EnsureFolder(dldir);
    // Without a download folder there is nothing for the two subfolders to go with.
    if (!dldir.empty()) {
        EnsureFolder(dldir + "gmrs");
        EnsureFolder(dldir + "ham");
    }
    EnsureFolder(cfg.expdir.str());
    WriteRecord(CfgPath(), cfg);
    exportdir = cfg.expdir.str();
}
