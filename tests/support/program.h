#pragma once
// The whole program on temporary folders: a complete configuration, the log database seeded by the
// test, every window created and the main window showing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/folders.h"

class QPoint;
namespace plat {
class DBGrid;
}

namespace testsupport {

// One result row of a query, each column as text.
using Row = std::vector<std::string>;

// Where the tick box of a grid's cell is drawn, in the grid's viewport.
QPoint TickBox(plat::DBGrid* grid, int row, int column);

// The rows an SQL text selects from a database file, read through a connection of its own; null
// reads "NULL".
std::vector<Row> StoredRows(const fs::path& db, const std::string& sql);

// A configuration naming the folders of `folders` (and `printer`), saved where the program reads it.
void WriteCompleteConfig(const ProgramFolders& folders, const std::string& printer = "");

class RunningProgram : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs SQL on net.db (before Start) or fcc.db, past the program's tables.
    void Seed(const std::string& sql);
    void SeedLicenses(const std::string& sql);

    // Creates every window, with these test printers; Start also shows the main window.
    void CreateWindows(const std::vector<std::string>& printers = {"Alpha", "Beta"});
    void Start(const std::vector<std::string>& printers = {"Alpha", "Beta"});
    // Start on the platform's printers: for a test that runs a print server of its own.
    void StartOnSystemPrinters();
    // Seeds net.db and fcc.db, then Start, with no session started in this run.
    void StartOn(const std::string& logRows, const std::string& licensees);

    // New Session with the net selector answering for `net` (empty: closed without a choice).
    void NewSession(const std::string& net, const std::string& controller = "ann able");
    // The same by a click on the New Session button.
    void ClickNewSession(const std::string& net, const std::string& controller = "ann able");
    // The next modal window is the net selector, and it answers for `net` (empty: closed without one).
    static void AnswerNetSelector(const std::string& net, const std::string& controller);

    // The rows an SQL text selects from net.db, read past the program's tables; null reads "NULL".
    std::vector<Row> StoredRows(const std::string& sql);
    // The first column of those rows, joined by "|".
    std::string Stored(const std::string& sql);

    std::vector<std::string> QuickEntries() const;
    bool QuickSearchFocused() const;
    // True only for a box holding text, all of it selected.
    bool QuickSearchTextSelected() const;
    // Text left in the quick-search box, none of it selected, as an operator leaves it after typing.
    void LeaveQuickSearchText(const std::string& text);
    // Types into the quick-search box as the operator does, then Enter: the keyboard's keys go to
    // the box, which hands them on to its line edit.
    static void TypeAndEnter(const char* text);

    ProgramFolders folders;
    RecordingSink sink;

private:
    void ShowMainWindow();
    bool savedMode_ = false;
};

}  // namespace testsupport
