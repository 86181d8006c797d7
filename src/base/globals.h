#pragma once
// The configuration record, its file net.cfg, and the program-wide shared state.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// One text field of the record: a length byte, then 255 bytes of which the first `len` are the text.
struct TCfgText {
    std::uint8_t len = 0;
    char data[255] = {};

    std::string str() const;
    void set(const std::string& s);  // cut after the last whole character within 255 bytes
};

// net.cfg: one record of 2,818 bytes, no header, no padding.
struct TCfgRec {
    TCfgText orgname, orgaddr, orgcity, orgstate, orgzip, orgphone, orgcontact, prnname, dbdir, expdir;
    std::uint8_t spare = 0;
    TCfgText dldir;
    std::uint8_t defmode = 0;  // 0 = GMRS; any other value counts as HAM
};
static_assert(sizeof(TCfgRec) == 2818, "net.cfg record layout");
static_assert(offsetof(TCfgRec, spare) == 2560 && offsetof(TCfgRec, dldir) == 2561 &&
                  offsetof(TCfgRec, defmode) == 2817,
              "net.cfg field offsets");

// The earlier layout: the same fields at the same offsets without defmode (2,817 bytes).
constexpr std::size_t TOldCfgRecSize = 2817;

extern std::string pathsep;    // the platform's path separator
extern std::string datadir;    // data folder: net.db, fcc.db, net.cfg (ends with pathsep)
extern std::string progdir;    // program folder: the templates (ends with pathsep)
extern TCfgRec cfg;
extern std::string exportdir;  // export folder in use (copy of cfg.expdir at every save)
extern bool gmrsmode;          // true: GMRS, table GEN; false: amateur (HAM), table HEN
extern std::string cursession; // id of the session started in this run
extern std::int16_t dlgresult; // modal dialog answer: -1 while shown, 1 saved/selected, 2 closed
extern bool nodbdir;           // the configuration must be completed
extern bool found;             // add-member window: a license search stored the row
extern bool namesearch;        // the lookup text holds no digit
extern bool weekly;            // the last download fetched the six daily archives
extern bool statecancel;       // the state choice was cancelled
extern std::vector<std::string> statelist;  // chosen two-letter state codes (at most four)
extern const std::string vercaption;        // "Corvane v2.0.3"

// Sets pathsep, datadir (from LOCALAPPDATA, else the user's local data folder) and progdir (the
// executable's folder). Creates nothing.
void InitFolders(const std::string& exeFolder);

// Makes the data folder when missing: the user's default one with its parents, one that LOCALAPPDATA
// names only when its parent exists. Raises plat::IoError naming the folder and the cause.
void MakeDataFolder();

// Loads net.cfg into cfg (defaults when missing or unreadable), sets nodbdir, dlgresult, gmrsmode and
// creates the folders. The file is written only when there was none: a record that is there stays as
// it is until the operator saves the configuration.
void LoadConfig();

// Creates the folders named by cfg (one level each), writes net.cfg, sets exportdir.
// Raises plat::IoError naming the path and the system's reason.
void EnsureFoldersAndSaveConfig();

// File and archive helpers (archive.cpp). They take full paths and leave the current folder alone.

// Packs FileName into an archive beside it, named after it up to its last "." plus ".zip", holding
// the one member stored under the bare file name; then deletes FileName when DeleteSource is true.
void ZipFile(const std::string& FileName, bool DeleteSource);
// Extracts every member of ZipName (a bare name means the archive inside Dir) into the folder Dir,
// then deletes the archive when DeleteZip is true. A missing Dir raises plat::IoError.
void UnzipAll(const std::string& Dir, const std::string& ZipName, bool DeleteZip);
// Makes Dest the concatenation of the non-empty entries of Parts, in order, each ending with a line
// break: one is added after a part whose last line has none.
void JoinFiles(const std::vector<std::string>& Parts, const std::string& Dest);
