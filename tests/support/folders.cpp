/*
 * ProgramFolders points the global data and program folders at a temporary root, optionally
 * copying in the template databases, and puts the old values back when destroyed. ExecSql runs an
 * SQL script on a database file, and MakeDatabase builds one from a fixture script.
 */
#include "support/folders.h"

#include <sqlite3.h>

#include <stdexcept>

#include "base/globals.h"

namespace testsupport {

// The old globals are saved in the initialiser list, before the body overwrites them. The data
// folder itself is not created here.
ProgramFolders::ProgramFolders(bool withTemplates) : savedData_(datadir), savedProg_(progdir) {
    fs::create_directory(root.path() / "prog");
    if (withTemplates)
        for (const char* t : {"net.db1", "fcc.db1"}) fs::copy_file(TemplateDir() / t, root.path() / "prog" / t);
    pathsep.assign(1, '/');
    datadir = data();
    progdir = prog();
}

ProgramFolders::~ProgramFolders() {
    datadir = savedData_;
    progdir = savedProg_;
}

// The trailing '/' lets callers append file names directly.
std::string ProgramFolders::data() const { return (root.path() / "Corvane").string() + "/"; }
std::string ProgramFolders::prog() const { return (root.path() / "prog").string() + "/"; }

void ExecSql(const fs::path& db, const std::string& sql) {
    sqlite3* h = nullptr;
    sqlite3_open(db.c_str(), &h);
    char* err = nullptr;
    const int rc = sqlite3_exec(h, sql.c_str(), nullptr, nullptr, &err);
    // The message is copied before sqlite3_free releases it; freeing a null pointer does nothing.
    const std::string message = err ? err : "";
    sqlite3_free(err);
    sqlite3_close(h);
    // Throws only after closing, so the handle is released on failure too.
    if (rc != SQLITE_OK) throw std::runtime_error(message + " in: " + sql);
}

void MakeDatabase(const fs::path& file, const std::string& fixtureSql) {
    try {
        ExecSql(file, ReadFile(Fixture(fixtureSql)));
    } catch (const std::runtime_error& e) {
        throw std::runtime_error("fixture " + fixtureSql + ": " + e.what());
    }
}

}  // namespace testsupport
