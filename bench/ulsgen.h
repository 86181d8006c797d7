#pragma once
// Synthetic national-size license data for the benchmarks, and the offscreen Qt they run windows in.
#include <cstdint>
#include <string>

namespace bench {

// Makes the one offscreen application object the benchmarks' windows need; later calls do nothing.
void StartQt();

// The call sign of synthetic licensee number i: unique, upper case, 4 to 7 characters.
std::string SyntheticCall(std::uint32_t i);

// Fills table GEN or HEN of an existing license database (made from the template) with `rows`
// synthetic licensees, in one transaction through one prepared statement.
void FillLicenseTable(const std::string& dbFile, const std::string& table, std::uint32_t rows);

// A data folder (ending with "/") holding the templates' net.db and an fcc.db whose HEN holds `rows`
// synthetic amateur licensees; made once per size and kept in the temporary folder for later runs.
std::string DataFolderWith(std::uint32_t rows);

// Writes ULS record files EN.dat and HD.dat of `rows` licensees into `folder` (line i of each file
// belongs to the same licensee), each record as wide as the real files' (30 and 59 fields).
void WriteUlsFiles(const std::string& folder, std::uint32_t rows);

// The licensees of a national amateur archive.
constexpr std::uint32_t NationalRows = 1600000;

// A folder (ending with "/") holding EN.dat and HD.dat of the national licensees, and beside them
// l_amat.zip, the complete archive that packs both; made once and kept in the temporary folder.
std::string NationalUlsFolder();

// This process's peak resident memory in KiB. (What a parent learns of a child it started counts the
// parent's own peak as well.)
long PeakKiB();

// Runs the benchmarks matching `filter` again in a process of their own, with `variable` set to
// `value` in its environment and its standard output dropped, and waits for it; answers whether it
// ran and ended with exit code 0.
bool RunAlone(const std::string& filter, const std::string& variable, const std::string& value);

// Runs SQL statements on a database file; a failure raises SQLite's message.
void ExecSql(const std::string& dbFile, const std::string& sql);

// "WITH RECURSIVE n(i) ...", i counting from 0 to count - 1: rows to insert from.
std::string Series(int count);

// Statements adding `sessions` sessions ("S00000" on) of the net named by the SQL expression `net`
// (of i), and `checkins` check-ins of members "W00000" to "W04999", 25 to a session.
std::string ClubHistorySql(int sessions, int checkins, const std::string& net);

}  // namespace bench
