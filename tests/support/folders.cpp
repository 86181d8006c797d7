#include "support/folders.h"

#include <sqlite3.h>

#include <stdexcept>

#include "core/globals.h"

namespace testsupport {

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

std::string ProgramFolders::data() const { return (root.path() / "Corvane").string() + "/"; }
std::string ProgramFolders::prog() const { return (root.path() / "prog").string() + "/"; }

void MakeDatabase(const fs::path& file, const std::string& fixtureSql) {
    const std::string sql = ReadFile(Fixture(fixtureSql));
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    char* err = nullptr;
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err);
    const std::string message = err ? err : "";
    sqlite3_free(err);
    sqlite3_close(db);
    if (rc != SQLITE_OK) throw std::runtime_error("fixture " + fixtureSql + ": " + message);
}

}  // namespace testsupport
