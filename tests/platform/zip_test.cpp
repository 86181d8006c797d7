/*
 * Tests the archive writer and extractor on a temporary folder with an input folder, an output
 * folder and an archive path. BuildZip uses libzip directly to make archives holding member names,
 * folder entries or damaged bytes that WriteZip is not asked to produce. FilesBelow lists what
 * extraction left behind. The tests expect one behaviour on every failure: an IoError naming the
 * right path, with nothing half-written. Existing files stay as they were, and no ".tmp" file is
 * left.
 */
#include "platform/zip.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "platform/errors.h"
#include "support/env.h"

namespace fs = std::filesystem;
using testsupport::Fixture;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

using Entries = std::vector<std::pair<std::string, std::string>>;  // stored name, content

// Builds an archive with names our writer would never store; members are stored uncompressed.
void BuildZip(const fs::path& archive, const Entries& entries) {
    // Receives libzip's error code if the open fails; ZIP_TRUNCATE lets a test rebuild the same
    // archive once per loop case.
    int code = 0;
    zip_t* za = zip_open(archive.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    ASSERT_NE(za, nullptr);
    for (const auto& [name, content] : entries) {
        // With freep 0, libzip does not own the buffer. It reads the bytes only when zip_close
        // writes the archive, so `entries` must outlive that call.
        zip_source_t* src = zip_source_buffer(za, content.data(), content.size(), 0);
        // Names are stored exactly as given; a trailing '/' makes a folder entry, as the
        // extraction test with "d/" uses.
        const zip_int64_t i = zip_file_add(za, name.c_str(), src, ZIP_FL_ENC_UTF_8);
        ASSERT_GE(i, 0) << name;
        // Stored uncompressed, so a member's bytes appear literally in the archive, which the
        // corrupt-member test relies on to find and alter them.
        zip_set_file_compression(za, static_cast<zip_uint64_t>(i), ZIP_CM_STORE, 0);
    }
    ASSERT_EQ(zip_close(za), 0);
}

// Only regular files are listed, so folders made by extraction do not show up.
std::vector<std::string> FilesBelow(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        if (e.is_regular_file()) names.push_back(fs::relative(e.path(), dir).generic_string());
    std::sort(names.begin(), names.end());
    return names;
}

// Bytes of every value, more than one read buffer long.
std::string BinaryContent() {
    std::string s;
    // 7919 is odd, so each run of 256 consecutive indices yields every byte value once, including
    // zero.
    for (int i = 0; i < 200000; ++i) s.push_back(static_cast<char>((i * 7919) % 256));
    return s;
}

// Members are initialised in declaration order, so tmp exists before in, out and archive are built
// from its path; SetUp creates only the two folders.
class Zip : public testing::Test {
protected:
    TempDir tmp;
    fs::path in = tmp.path() / "in";
    fs::path out = tmp.path() / "out";
    fs::path archive = tmp.path() / "a.zip";
    void SetUp() override {
        fs::create_directory(in);
        fs::create_directory(out);
    }
};

TEST_F(Zip, RoundTripKeepsNamesAndBytes) {
    const std::string binary = BinaryContent();
    WriteFile(in / "big.bin", binary);
    WriteFile(in / "empty.txt", "");
    WriteFile(in / "note.txt", "hello\n");
    // Each pair is a source file and its stored name. "note..txt" checks that a double dot inside
    // a name is not treated as a parent step.
    plat::WriteZip(archive.string(), {{(in / "big.bin").string(), "big.bin"},
                                      {(in / "empty.txt").string(), "empty.txt"},
                                      {(in / "note.txt").string(), "sub/deeper/note..txt"}});

    plat::ExtractZip(archive.string(), out.string());

    EXPECT_EQ(FilesBelow(out), (std::vector<std::string>{"big.bin", "empty.txt", "sub/deeper/note..txt"}));
    EXPECT_EQ(ReadFile(out / "big.bin"), binary);
    EXPECT_EQ(ReadFile(out / "empty.txt"), "");
    EXPECT_EQ(ReadFile(out / "sub/deeper/note..txt"), "hello\n");
    EXPECT_FALSE(fs::exists(archive.string() + ".tmp"));
}

TEST_F(Zip, ExtractReplacesFilesAndMakesFolderEntries) {
    // x.txt must replace a longer existing file entirely. "..dots/" shows that a name merely
    // starting with dots is accepted.
    BuildZip(archive, {{"x.txt", "new"}, {"..dots/", ""}, {"d/", ""}});
    WriteFile(out / "x.txt", "old and longer");

    plat::ExtractZip(archive.string(), out.string());

    EXPECT_EQ(ReadFile(out / "x.txt"), "new");
    EXPECT_TRUE(fs::is_directory(out / "..dots"));
    EXPECT_TRUE(fs::is_directory(out / "d"));
}

TEST_F(Zip, FailedWriteKeepsTheEarlierArchive) {
    WriteFile(in / "a.txt", "A");
    plat::WriteZip(archive.string(), {{(in / "a.txt").string(), "a.txt"}});
    const std::string before = ReadFile(archive);

    const std::string missing = (in / "missing.txt").string();
    try {
        // Only the source is missing; the earlier archive must keep its bytes, and the temporary
        // archive must be gone.
        plat::WriteZip(archive.string(), {{missing, "missing.txt"}});
        FAIL() << "no error";
    } catch (const plat::IoError& e) {
        EXPECT_NE(std::string(e.what()).find("missing.txt"), std::string::npos) << e.what();
    }
    EXPECT_EQ(ReadFile(archive), before);
    EXPECT_FALSE(fs::exists(archive.string() + ".tmp"));
}

TEST_F(Zip, MissingFolderOrArchiveIsAnErrorNamingIt) {
    const std::string noFolder = (tmp.path() / "nofolder").string();
    const std::string noArchive = (tmp.path() / "none.zip").string();
    struct Case {
        std::string folder, named;
    };
    for (const Case& c : {Case{noFolder, noFolder}, Case{out.string(), noArchive}}) {
        try {
            plat::ExtractZip(noArchive, c.folder);
            ADD_FAILURE() << "no error for " << c.named;
        } catch (const plat::IoError& e) {
            EXPECT_EQ(e.path(), c.named);
        }
    }
    EXPECT_FALSE(fs::exists(noFolder));
}

TEST_F(Zip, TruncatedArchiveWritesNothing) {
    try {
        // The error must name the fixture and mention "zip archive", and the output folder must
        // stay empty.
        plat::ExtractZip(Fixture("damaged.zip").string(), out.string());
        FAIL() << "no error";
    } catch (const plat::IoError& e) {
        EXPECT_EQ(e.path(), Fixture("damaged.zip").string());
        EXPECT_NE(std::string(e.what()).find("zip archive"), std::string::npos) << e.what();
    }
    EXPECT_TRUE(FilesBelow(out).empty());
}

TEST_F(Zip, CorruptMemberKeepsTheFileItWouldReplace) {
    BuildZip(archive, {{"x.txt", "GOODGOODGOODGOOD"}});
    std::string bytes = ReadFile(archive);
    // Found only because BuildZip stores members uncompressed. Changing one byte makes the data
    // fail its check, so extraction throws, the old x.txt must survive, and no temporary file may
    // remain.
    const std::size_t at = bytes.find("GOODGOOD");
    ASSERT_NE(at, std::string::npos);
    bytes[at] = 'B';
    WriteFile(archive, bytes);
    WriteFile(out / "x.txt", "kept");

    EXPECT_THROW(plat::ExtractZip(archive.string(), out.string()), plat::IoError);

    EXPECT_EQ(ReadFile(out / "x.txt"), "kept");
    EXPECT_EQ(FilesBelow(out), std::vector<std::string>{"x.txt"});
}

TEST_F(Zip, UnsafeMemberNamesAreRefusedBeforeAnythingIsWritten) {
    const fs::path outside = tmp.path() / "evil.txt";
    // Covers parent steps, a backslash parent, an absolute path, a drive prefix and a leading
    // backslash.
    for (const std::string& bad : {std::string("../evil.txt"), std::string("sub/../../evil.txt"),
                                   std::string("..\\evil.txt"), outside.string(), std::string("C:evil.txt"),
                                   std::string("\\evil.txt")}) {
        SCOPED_TRACE(bad);
        // ok.txt comes first, so an empty output folder shows that every name is checked before
        // any member is written.
        BuildZip(archive, {{"ok.txt", "fine"}, {bad, "owned"}});
        try {
            plat::ExtractZip(archive.string(), out.string());
            ADD_FAILURE() << "no error";
        } catch (const plat::IoError& e) {
            EXPECT_EQ(e.path(), archive.string());
            EXPECT_NE(std::string(e.what()).find("Unsafe member name \"" + bad + "\""), std::string::npos)
                << e.what();
        }
        EXPECT_TRUE(FilesBelow(out).empty());
        EXPECT_FALSE(fs::exists(outside));
    }
}

// Links placed in the folder beforehand never carry a member's bytes to a file outside it.
TEST_F(Zip, ExtractNeverWritesThroughALink) {
    const fs::path elsewhere = tmp.path() / "elsewhere";
    fs::create_directory(elsewhere);
    const fs::path victim = elsewhere / "victim";
    struct Case {
        const char* name;
        std::string member;
        fs::path link, pointsTo;
    };
    // One link sits at the member's temporary name "x.db.tmp" and points at a file. The other
    // replaces the folder "sub" and points outside. Extraction must throw and leave the victim,
    // the other folder and the link itself unchanged.
    const Case cases[] = {
        {"temporary name", "x.db", out / "x.db.tmp", victim},
        {"folder", "sub/victim", out / "sub", elsewhere},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // remove_all deletes the previous case's link, not what it points to.
        fs::remove_all(out);
        fs::create_directory(out);
        WriteFile(victim, "unrelated");
        fs::create_symlink(c.pointsTo, c.link);
        BuildZip(archive, {{c.member, "from the archive"}});

        EXPECT_THROW(plat::ExtractZip(archive.string(), out.string()), plat::IoError);

        EXPECT_EQ(ReadFile(victim), "unrelated");
        EXPECT_EQ(FilesBelow(elsewhere), std::vector<std::string>{"victim"});
        EXPECT_TRUE(fs::is_symlink(c.link));
    }
}

// A run killed while it extracted leaves its temporary file behind; the next extraction still works.
TEST_F(Zip, ATemporaryFileLeftByAStoppedRunDoesNotBlockTheNext) {
    // Stands where extracting "EN.dat" puts its temporary file; extraction must overwrite it and
    // remove it.
    WriteFile(out / "EN.dat.tmp", "half of an earlier extraction");
    BuildZip(archive, {{"EN.dat", "from the archive"}});

    plat::ExtractZip(archive.string(), out.string());

    EXPECT_EQ(ReadFile(out / "EN.dat"), "from the archive");
    EXPECT_FALSE(fs::exists(out / "EN.dat.tmp"));
}

}  // namespace
