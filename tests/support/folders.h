#pragma once
// A temporary data folder and program folder (holding the templates), set into the shared folder
// variables for the duration of a test.
#include <string>

#include "support/env.h"

namespace testsupport {

class ProgramFolders {
public:
    // withTemplates false leaves the program folder empty.
    explicit ProgramFolders(bool withTemplates = true);
    ~ProgramFolders();
    TempDir root;
    std::string data() const;  // datadir (not created: the data module or LoadConfig creates it)
    std::string prog() const;  // progdir

private:
    std::string savedData_, savedProg_;
};

// Runs SQL on a database file through a connection of its own; throws with SQLite's message.
void ExecSql(const fs::path& db, const std::string& sql);

// Creates an SQLite database file from an SQL file of tests/fixtures.
void MakeDatabase(const fs::path& file, const std::string& fixtureSql);

}  // namespace testsupport
