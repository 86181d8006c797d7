/*
 * Tests the configuration code of base/globals.h: the 255-byte TCfgText fields, InitFolders
 * choosing the data folder, LoadConfig reading net.cfg into the shared cfg and setting nodbdir,
 * gmrsmode, dlgresult and exportdir, and EnsureFoldersAndSaveConfig making the folders and writing
 * the record. The record is stored as its raw bytes, so files are built with Bytes and compared
 * byte for byte. Each Config test gets its own data folder under a temporary LOCALAPPDATA and
 * resets the shared globals, which outlive any one test.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <system_error>

#include <QString>

#include "base/globals.h"
#include "platform/errors.h"
#include "platform/qtext.h"
#include "support/env.h"

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

// The record's object bytes, which is what the tests expect net.cfg to hold.
std::string Bytes(const TCfgRec& r) { return std::string(reinterpret_cast<const char*>(&r), sizeof r); }

// Copies at most one record's worth; with a shorter string the remaining bytes stay as TCfgRec's
// construction left them.
TCfgRec FromBytes(const std::string& bytes) {
    TCfgRec r;
    std::memcpy(&r, bytes.data(), std::min(bytes.size(), sizeof r));
    return r;
}

// Sets an environment variable for the life of the object and puts the earlier value back.
class EnvVar {
public:
    // The earlier value is saved only if the variable was set, so the destructor can tell unset
    // from set; a null value unsets the variable.
    EnvVar(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~EnvVar() {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    // Only the pointer is kept, so the name must outlive the object; the tests pass string
    // literals.
    const char* name_;
    std::optional<std::string> old_;
};

// A fresh data folder under a temporary LOCALAPPDATA and the shared state as at program start.
class Config : public testing::Test {
protected:
    // local_ is declared after tmp, so tmp exists when its path is used here; InitFolders then
    // puts datadir under the temporary LOCALAPPDATA, and the globals are reset because an earlier
    // test may have changed them.
    Config() : local_("LOCALAPPDATA", tmp.str().c_str()) {
        InitFolders((tmp.path() / "bin").string());
        fs::create_directory(datadir);
        cfg = TCfgRec{};
        exportdir.clear();
        nodbdir = false;
        gmrsmode = false;
        dlgresult = 0;
    }

    // datadir ends in a separator, so plain concatenation gives the file path.
    std::string CfgFile() const { return datadir + "net.cfg"; }

    // A complete record whose folders lie in the temporary folder.
    TCfgRec Stored() const {
        // dbdir has no trailing separator while expdir and dldir have one, so both forms are
        // exercised.
        TCfgRec r;
        r.orgname.set("Valley Net Club");
        r.orgaddr.set("1 Main St");
        r.orgcity.set("Springfield");
        r.orgstate.set("OR");
        r.orgzip.set("97477");
        r.orgphone.set("555-0100");
        r.orgcontact.set("Pat Doe");
        r.prnname.set("Office Printer");
        r.dbdir.set(tmp.str() + "/db");
        r.expdir.set(tmp.str() + "/exp/");
        r.spare = 1;
        r.dldir.set(tmp.str() + "/dl/");
        return r;
    }

    TempDir tmp;
    testsupport::RecordingSink sink;

private:
    EnvVar local_;
};

}  // namespace

// Setting a shorter text after a longer one must zero the bytes past it, since the whole field
// goes into the file.
TEST(CfgText, CutsAt255BytesAndClearsTheTail) {
    TCfgText t;
    t.set(std::string(300, 'x'));
    EXPECT_EQ(t.len, 255);
    EXPECT_EQ(t.str(), std::string(255, 'x'));
    t.set("ab");
    EXPECT_EQ(t.str(), "ab");
    EXPECT_EQ(t.data[2], '\0');  // nothing of the longer text is left to be written
}

TEST(CfgText, CutKeepsWholeCharacters) {
    const std::string e = "\xC3\xA9", euro = "\xE2\x82\xAC", clef = "\xF0\x9D\x84\x9E";
    auto times = [](const std::string& c, int n) {
        std::string s;
        for (int i = 0; i < n; ++i) s += c;
        return s;
    };
    // Worked: 130 two-byte characters are 260 bytes and 127 of them make 254; 90 three-byte
    // characters are 270 and 85 fill 255 exactly; 2 plus 63 four-byte characters is 254, as a 64th
    // would reach 258.
    const std::pair<std::string, std::string> cases[] = {
        {times(e, 130), times(e, 127)},                // 255 would split the 128th
        {"x" + times(e, 127), "x" + times(e, 127)},    // exactly 255 bytes
        {times(euro, 90), times(euro, 85)},
        {"ab" + times(clef, 70), "ab" + times(clef, 63)},
    };
    for (const auto& [text, kept] : cases) {
        TCfgText t;
        t.set(text);
        EXPECT_EQ(t.str(), kept) << text.size();
    }
}

// With LOCALAPPDATA set, datadir is that folder plus /Corvane/; unset, it falls back to HOME's
// .local/share. progdir gets a trailing separator only when it lacks one.
TEST(InitFolders, DataFolderFromLocalAppDataElseTheUserLocalShare) {
    TempDir home;
    {
        EnvVar local("LOCALAPPDATA", "/x/appdata");
        InitFolders("/opt/corvane/");
        EXPECT_EQ(pathsep, "/");
        EXPECT_EQ(datadir, "/x/appdata/Corvane/");
        EXPECT_EQ(progdir, "/opt/corvane/");
    }
    EnvVar local("LOCALAPPDATA", nullptr);
    EnvVar h("HOME", home.str().c_str());
    InitFolders("/opt/corvane");
    EXPECT_EQ(datadir, home.str() + "/.local/share/Corvane/");
    EXPECT_EQ(progdir, "/opt/corvane/");
    EXPECT_FALSE(fs::exists(home.path() / ".local"));  // creates nothing
}

// No net.cfg exists: the defaults put every folder under datadir, the folders are made and the
// record is written whole, with no temporary file left; the start counts as having no database
// folder, in GMRS mode, with dlgresult 1.
TEST_F(Config, FirstStartWritesTheDefaultsAndMakesTheFolders) {
    LoadConfig();
    EXPECT_EQ(cfg.dbdir.str(), datadir);
    EXPECT_EQ(cfg.expdir.str(), datadir + "export/");
    EXPECT_EQ(cfg.dldir.str(), datadir + "download/");
    for (const char* sub : {"export", "download", "download/gmrs", "download/ham"})
        EXPECT_TRUE(fs::is_directory(datadir + sub)) << sub;
    const std::string file = ReadFile(CfgFile());
    // The file is exactly one record, whose last byte is zero.
    ASSERT_EQ(file.size(), 2818u);
    EXPECT_EQ(file, Bytes(cfg));
    EXPECT_EQ(file[2817], 0);
    EXPECT_TRUE(nodbdir);
    EXPECT_TRUE(gmrsmode);
    EXPECT_EQ(dlgresult, 1);
    EXPECT_EQ(exportdir, cfg.expdir.str());
    EXPECT_FALSE(fs::exists(CfgFile() + ".tmp"));
}

// defmode 1 gives ham mode; loading leaves the file untouched yet still makes dldir's subfolders,
// inside dl because of its trailing separator.
TEST_F(Config, CurrentRecordIsLoadedAsStored) {
    TCfgRec stored = Stored();
    stored.defmode = 1;
    WriteFile(CfgFile(), Bytes(stored));
    LoadConfig();
    EXPECT_EQ(Bytes(cfg), Bytes(stored));
    EXPECT_EQ(ReadFile(CfgFile()), Bytes(stored));
    EXPECT_FALSE(nodbdir);
    EXPECT_FALSE(gmrsmode);
    EXPECT_EQ(exportdir, tmp.str() + "/exp/");
    EXPECT_TRUE(fs::is_directory(tmp.path() / "dl" / "gmrs"));
}

// The stored byte is kept as read; only 0 selects GMRS mode.
TEST_F(Config, AnyDefmodeButZeroIsHam) {
    for (const std::uint8_t mode : {0, 1, 2, 255}) {
        TCfgRec stored = Stored();
        stored.defmode = mode;
        WriteFile(CfgFile(), Bytes(stored));
        LoadConfig();
        EXPECT_EQ(gmrsmode, mode == 0) << int(mode);
        EXPECT_EQ(cfg.defmode, mode);
    }
}

// The file is the operator's until they save: the save writes the current layout in full.
TEST_F(Config, EarlierLayoutIsReadAndWrittenInFullBySave) {
    for (const bool withDbdir : {true, false}) {
        SCOPED_TRACE(withDbdir);
        TCfgRec stored = Stored();
        if (!withDbdir) stored.dbdir.set("");
        // The earlier layout is the first TOldCfgRecSize bytes of the current one.
        const std::string old = Bytes(stored).substr(0, TOldCfgRecSize);
        WriteFile(CfgFile(), old);
        cfg.defmode = 1;  // left from an earlier load: the conversion must not keep it
        LoadConfig();
        // After conversion defmode reads 0 whatever cfg held, an empty dbdir stays empty and sets
        // nodbdir, and the file keeps its short length until the save.
        stored.defmode = 0;
        EXPECT_EQ(Bytes(cfg), Bytes(stored));
        EXPECT_EQ(ReadFile(CfgFile()), old);
        EXPECT_EQ(nodbdir, !withDbdir);
        EXPECT_TRUE(gmrsmode);
        EnsureFoldersAndSaveConfig();
        EXPECT_EQ(ReadFile(CfgFile()), Bytes(stored));
    }
}

// Of a file longer than a record, the first record is used; a save writes that one record.
TEST_F(Config, LongerFileUsesItsFirstRecord) {
    TCfgRec stored = Stored();
    stored.defmode = 1;
    // The 100 trailing bytes must raise no error and stay in the file; only the save cuts it to
    // one record.
    const std::string longer = Bytes(stored) + std::string(100, '\x7f');
    WriteFile(CfgFile(), longer);
    LoadConfig();
    EXPECT_TRUE(sink.errors.empty()) << sink.errors.front();
    EXPECT_EQ(Bytes(cfg), Bytes(stored));
    EXPECT_EQ(ReadFile(CfgFile()), longer);
    EXPECT_FALSE(nodbdir);
    EXPECT_FALSE(gmrsmode);
    EnsureFoldersAndSaveConfig();
    EXPECT_EQ(ReadFile(CfgFile()), Bytes(stored));
}

// Records another program wrote, or edited by hand: each text reads as the operator wrote it (bytes
// that are not UTF-8 as Windows-1252, control characters dropped as the dialog drops them, a character
// the 255-byte cut split left out), nothing is said, and the file stays as it is until a save.
TEST_F(Config, TextsOfAForeignRecordAreReadNotErased) {
    const std::string e = "\xC3\xA9";
    std::string eTimes126, latinFull, latinFullRead;
    for (int i = 0; i < 126; ++i) eTimes126 += e;
    // latinFull is 127 pairs plus one byte, 255 bytes; read as Windows-1252 its 128 accented bytes
    // take two bytes each, 383 bytes in all, so the expected text is that cut by CutToBytes to 255
    // bytes.
    for (int i = 0; i < 127; ++i) latinFull += "x\xE9", latinFullRead += "x" + e;
    latinFull += "\xE9";  // a last byte like the lead of a split character, yet no UTF-8 before it
    // Cases: Latin-1 bytes, Windows-1252 quotes and euro sign with an undefined byte that is
    // dropped, control characters including TAB and DEL that are dropped, and 255 bytes of UTF-8
    // whose last three-byte character has only two bytes and is left out.
    const struct {
        const char* what;
        std::string bytes, read;
    } cases[] = {
        {"Latin-1", "Caf\xE9 \xFF\xFE club", "Caf" + e + " \xC3\xBF\xC3\xBE club"},
        {"Windows-1252 marks", "\x93Hams\x94 \x80 5 \x81", "\xE2\x80\x9CHams\xE2\x80\x9D \xE2\x82\xAC 5 "},
        {"a TAB and other control characters", "Valley\tNet\x01 Club\x7F", "ValleyNet Club"},
        {"UTF-8 cut inside its last character", "a" + eTimes126 + "\xE2\x82", "a" + eTimes126},
        {"Latin-1 filling the field", latinFull, plat::CutToBytes(latinFullRead + e, 255)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TCfgRec stored = Stored();
        ASSERT_LE(c.bytes.size(), 255u);
        // The text is copied in raw with len set by hand, so set's conversion cannot touch it;
        // addr and city get Latin-1 bytes the same way.
        stored.orgname.len = static_cast<std::uint8_t>(c.bytes.size());
        std::memcpy(stored.orgname.data, c.bytes.data(), c.bytes.size());
        const std::string addr = "Stra\xDF" "e 5", city = "M\xFCnchen";
        std::memcpy(stored.orgaddr.data, addr.data(), stored.orgaddr.len = static_cast<std::uint8_t>(addr.size()));
        std::memcpy(stored.orgcity.data, city.data(), stored.orgcity.len = static_cast<std::uint8_t>(city.size()));
        WriteFile(CfgFile(), Bytes(stored));

        LoadConfig();
        EXPECT_TRUE(sink.errors.empty()) << sink.errors.front();
        EXPECT_FALSE(nodbdir);
        EXPECT_EQ(cfg.orgname.str(), c.read);
        EXPECT_EQ(cfg.orgaddr.str(), "Stra\xC3\x9F" "e 5");
        EXPECT_EQ(cfg.orgcity.str(), "M\xC3\xBCnchen");
        EXPECT_EQ(cfg.dbdir.str(), tmp.str() + "/db");
        // Loading alone must not rewrite the file.
        EXPECT_TRUE(ReadFile(CfgFile()) == Bytes(stored));

        EnsureFoldersAndSaveConfig();  // as Save does: the texts as read, now in UTF-8
        LoadConfig();
        EXPECT_EQ(cfg.orgname.str(), c.read);
        EXPECT_EQ(cfg.orgcity.str(), "M\xC3\xBCnchen");
        // After the save and reload the file holds the texts as read, now in UTF-8.
        EXPECT_TRUE(ReadFile(CfgFile()) == Bytes(cfg));
    }
}

// A link at the temporary name is not written through, whether its target exists or not: the record
// goes to a new file of its own, and the link's target stays as it was.
TEST_F(Config, TheRecordIsNeverWrittenThroughALink) {
    const fs::path elsewhere = tmp.path() / "elsewhere";
    fs::create_directory(elsewhere);
    // The temporary name is replaced by a symlink before each case.
    const fs::path link = CfgFile() + ".tmp";
    const struct {
        const char* what;
        bool existingTarget, firstStart;
    } cases[] = {{"a file of the user, at the first start", true, true},
                 {"a file of the user, at a save", true, false},
                 {"a missing file, at a save", false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path target = elsewhere / "notes.txt";
        fs::remove(target);
        // With net.cfg removed, LoadConfig takes the first-start path that writes the defaults.
        fs::remove(CfgFile());
        if (c.existingTarget) WriteFile(target, "the user's notes");
        fs::create_symlink(target, link);
        cfg = Stored();
        if (c.firstStart)
            LoadConfig();
        else
            EnsureFoldersAndSaveConfig();
        EXPECT_EQ(fs::exists(target) ? ReadFile(target) : "<none>", c.existingTarget ? "the user's notes" : "<none>");
        EXPECT_EQ(fs::symlink_status(CfgFile()).type(), fs::file_type::regular);
        EXPECT_EQ(ReadFile(CfgFile()), Bytes(cfg));
        // Nothing may remain at the link's name, not even the link itself, which fs::exists on its
        // symlink_status checks.
        EXPECT_FALSE(fs::exists(fs::symlink_status(link)));
        fs::remove(link);
    }
}

// The damaged file is the operator's own: it stays as it is until they save the configuration.
TEST_F(Config, DamagedRecordIsReportedAndAskedForAgainKeepingItsTextsAndTheFile) {
    const std::string relative = "corvane-relative-folder-test";
    auto with = [&](void (*change)(TCfgRec&, const std::string&)) {
        TCfgRec r = Stored();
        r.defmode = 1;
        change(r, relative);
        return Bytes(r);
    };
    // A fixed byte pattern far larger than any record.
    std::string noise(10'000'000, '\0');
    for (std::size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<char>((i * 2654435761u) >> 13);
    const std::pair<const char*, std::string> cases[] = {
        {"relative folder", with([](TCfgRec& r, const std::string& rel) { r.dbdir.set(rel); })},
        {"folder not text", with([](TCfgRec& r, const std::string&) { r.expdir.set("/x\xC3/\x01"); })},
        {"10 MB of noise", noise},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        sink.clear();
        // cfg and the export folder are reset so each case shows only what this load produces.
        cfg = TCfgRec{};
        fs::remove_all(datadir + "export");
        WriteFile(CfgFile(), bytes);
        LoadConfig();
        // One error naming the file; the three folders fall back to datadir, while the
        // record-shaped cases keep their texts and defmode 1.
        ASSERT_EQ(sink.errors.size(), 1u);
        EXPECT_NE(sink.errors[0].find(CfgFile()), std::string::npos) << sink.errors[0];
        EXPECT_TRUE(nodbdir);
        EXPECT_EQ(cfg.dbdir.str(), datadir);
        EXPECT_EQ(cfg.expdir.str(), datadir + "export/");
        EXPECT_EQ(cfg.dldir.str(), datadir + "download/");
        if (bytes != noise) {
            EXPECT_EQ(cfg.orgname.str(), "Valley Net Club");
            EXPECT_FALSE(gmrsmode);
        }
        // Each text must already be valid UTF-8: a round trip through QString would change any
        // that is not.
        for (const TCfgText* t : {&cfg.orgname, &cfg.orgaddr, &cfg.orgcity, &cfg.orgstate, &cfg.orgzip,
                                  &cfg.orgphone, &cfg.orgcontact, &cfg.prnname})
            EXPECT_TRUE(QString::fromUtf8(t->str()).toUtf8().toStdString() == t->str());
        EXPECT_TRUE(ReadFile(CfgFile()) == bytes);
        // The relative dbdir must not be created against the current folder.
        EXPECT_FALSE(fs::exists(fs::current_path() / relative));
        EXPECT_FALSE(fs::exists(datadir + "export"));  // nothing is made before the operator saves

        sink.clear();
        EnsureFoldersAndSaveConfig();  // as the configuration dialog saves
        LoadConfig();
        EXPECT_TRUE(sink.errors.empty());
        // The save wrote a good record, so the next load reports nothing.
        EXPECT_EQ(cfg.dbdir.str(), datadir);
    }
}

TEST_F(Config, ShortFileIsKeptAndItsBytesReadAreUsed) {
    TCfgRec stored = Stored();
    stored.orgstate.set(std::string(250, 's'));  // runs past the end of the short file
    const std::string head = Bytes(stored).substr(0, 1000);
    WriteFile(CfgFile(), head);
    LoadConfig();

    TCfgRec expected = FromBytes(head);
    expected.orgstate.set(std::string(1000 - 769, 's'));  // what lay in the file; the zeros past it are no text
    // The folders lie past the 1000 bytes, so they take the defaults, nodbdir is set and one error
    // is reported, while the file stays as it was.
    expected.dbdir.set(datadir);
    expected.expdir.set(datadir + "export/");
    expected.dldir.set(datadir + "download/");
    EXPECT_EQ(Bytes(cfg), Bytes(expected));
    EXPECT_EQ(ReadFile(CfgFile()), head);
    EXPECT_EQ(cfg.orgname.str(), "Valley Net Club");
    // orgzip lies wholly past the 1000 bytes, so it reads empty.
    EXPECT_EQ(cfg.orgzip.str(), "");
    EXPECT_TRUE(nodbdir);
    EXPECT_TRUE(gmrsmode);
    EXPECT_EQ(dlgresult, 1);
    EXPECT_EQ(sink.errors.size(), 1u);
}

// Without a trailing separator the gmrs and ham names are appended straight to dldir, so they
// become dlgmrs and dlham beside it and dl stays empty.
TEST_F(Config, DownloadFolderWithoutSeparatorGetsItsSubfoldersBesideIt) {
    cfg = Stored();
    cfg.dldir.set(tmp.str() + "/dl");
    EnsureFoldersAndSaveConfig();
    EXPECT_TRUE(fs::is_directory(tmp.path() / "dl"));
    EXPECT_TRUE(fs::is_directory(tmp.path() / "dlgmrs"));
    EXPECT_TRUE(fs::is_directory(tmp.path() / "dlham"));
    EXPECT_TRUE(fs::is_empty(tmp.path() / "dl"));
}

// cfg holds empty folder names here: the save must not make them as relative folders in the
// current folder, still writes the file, and leaves exportdir empty.
TEST_F(Config, EmptyFolderNamesCreateNothing) {
    const fs::path cwd = fs::current_path();
    const bool gmrsBefore = fs::exists(cwd / "gmrs"), hamBefore = fs::exists(cwd / "ham");
    cfg.orgname.set("Club");
    EnsureFoldersAndSaveConfig();
    EXPECT_EQ(fs::exists(cwd / "gmrs"), gmrsBefore);
    EXPECT_EQ(fs::exists(cwd / "ham"), hamBefore);
    EXPECT_EQ(ReadFile(CfgFile()), Bytes(cfg));
    EXPECT_EQ(exportdir, "");
}

TEST_F(Config, FolderThatCannotBeMadeLeavesTheFileAndExportFolderAlone) {
    const std::string before = Bytes(Stored());
    WriteFile(CfgFile(), before);
    exportdir = "earlier";
    WriteFile(tmp.path() / "plainfile", "x");
    // A directory symlink whose target does not exist.
    fs::create_directory_symlink(tmp.path() / "unplugged", tmp.path() / "stick");

    // Each dbdir fails for the reason given, which the error message must contain.
    const std::pair<std::string, std::string> cases[] = {
        {tmp.str() + "/missing/db", "its parent \"" + tmp.str() + "/missing\" does not exist"},
        {tmp.str() + "/plainfile", std::generic_category().message(EEXIST)},
        {tmp.str() + "/stick/", "The folder is a link to \"" + tmp.str() + "/unplugged\", which does not exist"},
        {"relative/db", "Not a full folder path"},
        {tmp.str() + "/db\t", "A folder name with a control character is not kept"},
    };
    for (const auto& [dbdir, reason] : cases) {
        SCOPED_TRACE(dbdir);
        cfg = Stored();
        cfg.dbdir.set(dbdir);
        try {
            EnsureFoldersAndSaveConfig();
            ADD_FAILURE() << "no error";
        } catch (const plat::IoError& e) {
            EXPECT_EQ(e.path(), dbdir);
            EXPECT_NE(std::string(e.what()).find(reason), std::string::npos) << e.what();
        }
        // A failing folder leaves the file and exportdir as they were, and dldir, handled after
        // dbdir, is never made.
        EXPECT_EQ(ReadFile(CfgFile()), before);
        EXPECT_EQ(exportdir, "earlier");
        EXPECT_FALSE(fs::exists(tmp.path() / "dl"));  // later folders are not attempted
    }
}

TEST_F(Config, LoadRaisesTheFolderErrorAndKeepsTheStoredFile) {
    TCfgRec stored = Stored();
    stored.dbdir.set(tmp.str() + "/missing/db");
    stored.defmode = 1;
    WriteFile(CfgFile(), Bytes(stored));
    gmrsmode = true;
    // The stored dbdir cannot be made, so the load throws the folder error.
    EXPECT_THROW(LoadConfig(), plat::IoError);
    EXPECT_EQ(ReadFile(CfgFile()), Bytes(stored));
    EXPECT_EQ(cfg.orgname.str(), "Valley Net Club");  // kept in memory
    EXPECT_TRUE(gmrsmode);                           // the mode is set only after a good save
}

TEST_F(Config, UnwritableFileRaisesNamingIt) {
    // datadir is still empty here, so it can be removed, leaving no folder for net.cfg; cfg holds
    // no folders, so only the file write can fail.
    fs::remove(datadir);
    try {
        EnsureFoldersAndSaveConfig();
        ADD_FAILURE() << "no error";
    } catch (const plat::IoError& e) {
        EXPECT_EQ(e.path(), CfgFile());
        EXPECT_NE(std::string(e.what()).find(std::generic_category().message(ENOENT)), std::string::npos) << e.what();
    }
}
