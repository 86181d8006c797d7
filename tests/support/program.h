#pragma once
// The whole program on temporary folders: a complete configuration, the log database seeded by the
// test, every window created and the main window showing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/folders.h"

namespace testsupport {

// A configuration naming the folders of `folders` (and `printer`), saved where the program reads it.
void WriteCompleteConfig(const ProgramFolders& folders, const std::string& printer = "");

class RunningProgram : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs SQL on net.db (before Start) or fcc.db, past the program's tables.
    void Seed(const std::string& sql);
    void SeedLicenses(const std::string& sql);

    // Creates every window and shows the main window, with these test printers.
    void Start(const std::vector<std::string>& printers = {"Alpha", "Beta"});

    // New Session with the net selector answering for `net` (empty: closed without a choice).
    void NewSession(const std::string& net, const std::string& controller = "ann able");

    // One column of the rows an SQL text selects from net.db, in order, joined by "|"; null reads
    // "NULL".
    std::string Stored(const std::string& sql);

    std::vector<std::string> QuickEntries() const;
    bool QuickSearchFocused() const;
    bool QuickSearchTextSelected() const;

    ProgramFolders folders;
    RecordingSink sink;

private:
    void Run(const std::string& file, const std::string& sql);
    bool savedMode_ = false;
};

}  // namespace testsupport
