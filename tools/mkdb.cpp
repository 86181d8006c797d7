// Build tool: runs an SQL file into a fresh SQLite database (the template databases).
#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: mkdb SCHEMA.sql OUT.db\n");
        return 2;
    }
    std::ifstream in(argv[1]);
    if (!in) {
        std::fprintf(stderr, "mkdb: cannot read %s\n", argv[1]);
        return 1;
    }
    std::stringstream sql;
    sql << in.rdbuf();
    // Clears any earlier output so the schema runs into an empty database rather than on top of
    // old tables.
    std::filesystem::remove(argv[2]);
    sqlite3* db = nullptr;
    // SQLite can hand back a handle even when opening fails, which lets sqlite3_errmsg report why.
    if (sqlite3_open(argv[2], &db) != SQLITE_OK) {
        std::fprintf(stderr, "mkdb: cannot create %s: %s\n", argv[2], sqlite3_errmsg(db));
        return 1;
    }
    char* err = nullptr;
    // Runs every statement in the file in order, stopping at the first error.
    if (sqlite3_exec(db, sql.str().c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
        std::fprintf(stderr, "mkdb: %s: %s\n", argv[1], err ? err : "error");
        sqlite3_free(err);
        sqlite3_close(db);
        // A failed build deletes the partial database so no later step picks it up.
        std::filesystem::remove(argv[2]);
        return 1;
    }
    sqlite3_close(db);
    return 0;
}
