/*
 * Tests the archive helpers from base/globals.h against real files in a temporary folder: ZipFile
 * packs one file into a .zip beside it, UnzipAll extracts an archive into a folder, and JoinFiles
 * concatenates files into one. Each test writes its inputs, calls the helper, then checks the
 * folder listing, the file contents and the archive's member names read back through libzip. The
 * failure tests expect plat::IoError and check that nothing already on disk was lost. The fixture
 * also checks after every test that the current folder did not change.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zip.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/globals.h"
#include "platform/errors.h"
#include "support/env.h"

namespace fs = std::filesystem;
using testsupport::Fixture;
using testsupport::Listing;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

// Lists member names in archive order; a file that does not open as a zip yields one marker name,
// so the equality check fails and shows why. zip_discard closes the archive without writing
// anything back.
std::vector<std::string> MemberNames(const fs::path& archive) {
    int code = 0;
    zip_t* za = zip_open(archive.c_str(), ZIP_RDONLY, &code);
    if (!za) return {"<not a zip archive>"};
    std::vector<std::string> names;
    for (zip_int64_t i = 0; i < zip_get_num_entries(za, 0); ++i)
        names.emplace_back(zip_get_name(za, static_cast<zip_uint64_t>(i), 0));
    zip_discard(za);
    return names;
}

// Every helper works on full paths; the process's current folder must never move.
class Archive : public testing::Test {
protected:
    // tmp is declared first because dir is derived from it; cwd is taken when the fixture is
    // built, before SetUp runs.
    TempDir tmp;
    fs::path dir = tmp.path() / "export";
    fs::path cwd = fs::current_path();
    void SetUp() override { fs::create_directory(dir); }
    void TearDown() override { EXPECT_EQ(fs::current_path(), cwd); }
    // Most UnzipAll calls below pass the folder with a trailing separator, which this appends.
    std::string Slashed(const fs::path& p) const { return p.string() + "/"; }
};

// Only the last extension of the file name is replaced: "a.b.c" gives "a.b.zip", a name without
// one gives just ".zip", and "x.d/data" gives "x.d/.zip". With false the source must keep its
// content.
TEST_F(Archive, ZipFileNamesTheArchiveAfterTheFileAndStoresItsBareName) {
    struct Case {
        std::string file, archive;
    };
    fs::create_directory(dir / "x.d");
    // A dot in the folder's name is not the file's extension.
    for (const Case& c : {Case{"CVexport.db", "CVexport.zip"}, Case{"a.b.c", "a.b.zip"},
                          Case{"noext", ".zip"}, Case{"x.d/data", "x.d/.zip"}}) {
        SCOPED_TRACE(c.file);
        const fs::path file = dir / c.file;
        WriteFile(file, "content of " + c.file);

        ZipFile(file.string(), false);

        const fs::path archive = dir / c.archive;
        EXPECT_EQ(MemberNames(archive), std::vector<std::string>{file.filename().string()});
        EXPECT_EQ(ReadFile(file), "content of " + c.file);
        fs::remove(archive);
    }
}

// The first call leaves CVexport.zip holding CVexport.txt; the second must replace that archive
// rather than add to it, so only the new member remains and both sources are gone.
TEST_F(Archive, ZipFileDeletesTheSourceAndReplacesAnEarlierArchive) {
    WriteFile(dir / "CVexport.txt", "earlier");
    ZipFile((dir / "CVexport.txt").string(), true);
    WriteFile(dir / "CVexport.db", "database bytes");

    ZipFile((dir / "CVexport.db").string(), true);

    EXPECT_EQ(Listing(dir), std::vector<std::string>{"CVexport.zip"});
    EXPECT_EQ(MemberNames(dir / "CVexport.zip"), std::vector<std::string>{"CVexport.db"});
}

TEST_F(Archive, ZipFileFailuresKeepEverything) {
    WriteFile(dir / "CVexport.zip", "an earlier archive");
    // The source does not exist, so the call fails and the earlier archive with the target name
    // stays as it was.
    EXPECT_THROW(ZipFile((dir / "CVexport.db").string(), true), plat::IoError);
    EXPECT_EQ(ReadFile(dir / "CVexport.zip"), "an earlier archive");

    // An archive cannot be packed into itself: with deletion asked both would be lost.
    EXPECT_THROW(ZipFile((dir / "CVexport.zip").string(), true), plat::IoError);
    EXPECT_EQ(Listing(dir), std::vector<std::string>{"CVexport.zip"});
    EXPECT_EQ(ReadFile(dir / "CVexport.zip"), "an earlier archive");
}

TEST_F(Archive, UnzipAllExtractsIntoTheFolderAndDeletesOnlyWhenAsked) {
    const fs::path into = tmp.path() / "import";
    fs::create_directory(into);
    // Each round rebuilds the archive and moves it into the import folder, then cleans up, so both
    // rounds start alike.
    for (const bool deleteZip : {false, true}) {
        SCOPED_TRACE(deleteZip);
        WriteFile(dir / "CVexport.db", "database bytes");
        ZipFile((dir / "CVexport.db").string(), true);
        fs::rename(dir / "CVexport.zip", into / "CVexport.zip");

        UnzipAll(Slashed(into), "CVexport.zip", deleteZip);

        EXPECT_EQ(ReadFile(into / "CVexport.db"), "database bytes");
        EXPECT_EQ(fs::exists(into / "CVexport.zip"), !deleteZip);
        fs::remove(into / "CVexport.db");
        fs::remove(into / "CVexport.zip");
    }
}

TEST_F(Archive, UnzipAllTakesAFullArchivePathAsGiven) {
    const fs::path into = tmp.path() / "import";
    fs::create_directory(into);
    WriteFile(dir / "l_gmrs.dat", "records");
    ZipFile((dir / "l_gmrs.dat").string(), false);

    // An archive name given as a full path is used as is, not joined to the folder: the archive is
    // extracted into import and deleted where it lies.
    UnzipAll(into.string(), (dir / "l_gmrs.zip").string(), true);

    EXPECT_EQ(ReadFile(into / "l_gmrs.dat"), "records");
    EXPECT_FALSE(fs::exists(dir / "l_gmrs.zip"));
}

TEST_F(Archive, UnzipAllFailuresDeleteNothing) {
    const std::string missingDir = Slashed(tmp.path() / "nowhere");
    // A missing destination folder is an error and is not created.
    EXPECT_THROW(UnzipAll(missingDir, "CVexport.zip", true), plat::IoError);
    EXPECT_FALSE(fs::exists(missingDir));

    WriteFile(dir / "CVexport.db", "loose copy");
    EXPECT_THROW(UnzipAll(Slashed(dir), "CVexport.zip", true), plat::IoError);
    EXPECT_EQ(ReadFile(dir / "CVexport.db"), "loose copy");

    // A damaged archive fails as well; the archive is kept although deletion was asked, and the
    // loose copy is not overwritten.
    fs::copy_file(Fixture("damaged.zip"), dir / "CVexport.zip");
    EXPECT_THROW(UnzipAll(Slashed(dir), "CVexport.zip", true), plat::IoError);
    EXPECT_EQ(Listing(dir), (std::vector<std::string>{"CVexport.db", "CVexport.zip"}));
    EXPECT_EQ(ReadFile(dir / "CVexport.db"), "loose copy");
}

// Every part ends with a line break, so that no part's last line is glued to the next one's first.
TEST_F(Archive, JoinFilesConcatenatesTheNonEmptyEntriesInOrderLineByLine) {
    WriteFile(dir / "a", "AAA");
    WriteFile(dir / "b", "BB");
    WriteFile(dir / "zero", "");
    WriteFile(dir / "crlf", "C1\r\nC2\r\n");
    WriteFile(dir / "lf", "L\n");
    WriteFile(dir / "cr", "R\r");
    const auto at = [this](const char* name) { return (dir / name).string(); };
    const std::string a = at("a"), b = at("b"), zero = at("zero");
    struct Case {
        std::vector<std::string> parts;
        std::string joined;
    };
    const fs::path x = dir / "x";
    // Empty names are skipped, an empty list writes an empty file, a zero-length part adds
    // nothing, not even a line break, and a part already ending in \r\n, \n or \r keeps that
    // ending with none added.
    for (const Case& c : {Case{{"", a, "", b}, "AAA\nBB\n"}, Case{{"", ""}, ""}, Case{{}, ""},
                          Case{{b, zero, a}, "BB\nAAA\n"}, Case{{at("crlf"), a, at("lf"), at("cr"), b},
                                                                 "C1\r\nC2\r\nAAA\nL\nR\rBB\n"}}) {
        // The earlier content is longer than any result, so bytes left over from it would show.
        WriteFile(x, "an earlier, longer destination");
        JoinFiles(c.parts, x.string());
        EXPECT_EQ(ReadFile(x), c.joined);
    }
}

TEST_F(Archive, JoinFilesStopsAtAPartThatCannotBeOpenedKeepingWhatCameBefore) {
    WriteFile(dir / "a", "AAA");
    WriteFile(dir / "b", "BB");
    fs::create_directory(dir / "folder");
    for (const std::string& bad : {(dir / "missing").string(), (dir / "folder").string()}) {
        SCOPED_TRACE(bad);
        try {
            JoinFiles({(dir / "a").string(), bad, (dir / "b").string()}, (dir / "x").string());
            ADD_FAILURE() << "no error";
        } catch (const plat::IoError& e) {
            // The error names the failing part; the destination holds only the part before it with
            // its line break, and the part after is never written.
            EXPECT_EQ(e.path(), bad);
        }
        EXPECT_EQ(ReadFile(dir / "x"), "AAA\n");
    }
}

// A file that reads shorter than the size it had at opening: what came of it stays, the join goes on.
TEST_F(Archive, JoinFilesSkipsTheRestOfAPartThatFailsPartWay) {
    // Runs only where this file exists and stat reports more bytes than reading it yields;
    // otherwise the test is skipped.
    const std::string shortPart = "/sys/devices/system/cpu/online";
    struct stat st;
    if (stat(shortPart.c_str(), &st) != 0 || st.st_size <= static_cast<off_t>(ReadFile(shortPart).size()))
        GTEST_SKIP() << "no file here reads shorter than its size";
    WriteFile(dir / "a", "AAA");
    WriteFile(dir / "b", "BB");

    JoinFiles({(dir / "a").string(), shortPart, (dir / "b").string()}, (dir / "x").string());

    std::string cut = ReadFile(shortPart);
    // The short part is expected as read, with a line break added only when it lacks one, and then
    // the next part.
    if (!cut.ends_with('\n')) cut += '\n';
    EXPECT_EQ(ReadFile(dir / "x"), "AAA\n" + cut + "BB\n");
}

}  // namespace
