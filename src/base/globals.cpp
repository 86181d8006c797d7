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

#include "platform/errors.h"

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
    len = static_cast<std::uint8_t>(std::min<std::size_t>(s.size(), sizeof data));
    std::memset(data, 0, sizeof data);
    std::memcpy(data, s.data(), len);
}

namespace {

std::string UserDataBase() {
    if (const char* local = std::getenv("LOCALAPPDATA"); local && *local) return local;
    const char* home = std::getenv("HOME");
    if (!home || !*home) {
        const passwd* pw = getpwuid(getuid());
        home = pw ? pw->pw_dir : "";
    }
    return std::string(home) + pathsep + ".local" + pathsep + "share";
}

std::string CfgPath() { return datadir + "net.cfg"; }

// One level only: a missing parent is an error, as is a file in the folder's place.
void EnsureFolder(const std::string& name) {
    if (name.empty()) return;
    std::error_code ec;
    if (fs::is_directory(name, ec)) return;
    if (!fs::create_directory(name, ec) && !ec) ec = std::make_error_code(std::errc::file_exists);
    if (ec) throw plat::IoError(name, ec.message());
}

// Reads at most one record; answers how many bytes the file gave, or -1 when it cannot be read at all.
long ReadRecord(const std::string& path, TCfgRec& rec) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return -1;
    rec = TCfgRec{};
    const std::size_t n = std::fread(&rec, 1, sizeof rec, f);
    const bool failed = std::ferror(f);
    std::fclose(f);
    return failed ? -1 : static_cast<long>(n);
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

void LoadConfig() {
    const std::string path = CfgPath();
    TCfgRec rec;
    const long n = ReadRecord(path, rec);
    if (n >= static_cast<long>(TOldCfgRecSize)) {
        // A record of the earlier layout ends before defmode, which the read left at 0 (GMRS).
        cfg = rec;
        nodbdir = cfg.dbdir.str().empty();
    } else {
        // Missing, unreadable or too short for either layout: the bytes read stay, the folders start over.
        if (n >= 0) cfg = rec;
        std::error_code ec;
        fs::remove(path, ec);
        nodbdir = true;
        SetDefaultFolders();
    }
    dlgresult = 1;
    EnsureFoldersAndSaveConfig();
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
