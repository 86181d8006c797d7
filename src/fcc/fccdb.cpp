#include "fcc/fccdb.h"

#include <sys/stat.h>

#include <QScopeGuard>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <system_error>

#include "base/busy.h"
#include "base/globals.h"
#include "base/utils.h"
#include "fcc/dlpath.h"
#include "fcc/dlsequencial.h"
#include "fcc/fcc.h"
#include "fcc/licensestore.h"
#include "fcc/pickstate.h"
#include "platform/colours.h"
#include "platform/errors.h"
#include "platform/messages.h"
#include "platform/qtext.h"
#include "platform/widgets.h"

namespace fs = std::filesystem;

Tfccfrm* fccfrm = nullptr;

// ---------------------------------------------------------------------------------------------
// Reading the record files

LineReader::LineReader(const std::string& path)
    : path_(path), file_(std::fopen(path.c_str(), "rb"), &std::fclose), buf_(1 << 20) {
    if (!file_) throw plat::IoError(path, errno);
    struct stat st;
    if (fstat(fileno(file_.get()), &st) != 0) throw plat::IoError(path, errno);
    if (!S_ISREG(st.st_mode)) throw plat::IoError(path, "Not a file");
}

bool LineReader::fill() {
    len_ = std::fread(buf_.data(), 1, buf_.size(), file_.get());
    pos_ = 0;
    if (len_ == 0 && std::ferror(file_.get())) throw plat::IoError(path_, errno);
    return len_ > 0;
}

namespace {

// The first LF or CR, or end; two vectorised searches beat one test per character.
const char* LineEnd(const char* begin, const char* end) {
    const void* lf = std::memchr(begin, '\n', std::size_t(end - begin));
    const char* const stop = lf ? static_cast<const char*>(lf) : end;
    const void* cr = std::memchr(begin, '\r', std::size_t(stop - begin));
    return cr ? static_cast<const char*>(cr) : stop;
}

}  // namespace

bool LineReader::next(std::string& line) {
    line.clear();
    bool started = false;
    for (;;) {
        if (pos_ == len_ && !fill()) return started;
        if (skipLf_) {
            skipLf_ = false;
            if (buf_[pos_] == '\n') {
                ++pos_;
                continue;
            }
        }
        const char* const begin = buf_.data() + pos_;
        const char* const end = buf_.data() + len_;
        const char* const eol = LineEnd(begin, end);
        line.append(begin, eol);
        started = true;
        pos_ = std::size_t(eol - buf_.data());
        if (eol == end) continue;
        ++pos_;
        skipLf_ = *eol == '\r';
        return true;
    }
}

namespace {

const std::string Unchanged = "Nothing was imported; the license table is unchanged.";

// Fields from the left, each up to the next "|"; a line with fewer fields leaves the rest empty.
template <std::size_t N>
void SplitFields(std::string_view line, std::string_view (&fields)[N]) {
    for (std::string_view& field : fields) {
        const std::size_t bar = line.find('|');
        field = line.substr(0, bar);
        line = bar == std::string_view::npos ? std::string_view() : line.substr(bar + 1);
    }
}

}  // namespace

UlsFiles::UlsFiles(const std::string& folder)
    : enPath_(folder + "EN.dat"), hdPath_(folder + "HD.dat"), enFile_(enPath_), hdFile_(hdPath_) {}

bool UlsFiles::next() {
    const bool haveEn = enFile_.next(enLine_);
    const bool haveHd = hdFile_.next(hdLine_);
    if (!haveEn && !haveHd) return false;
    ++line_;
    // The line's number is written out only for a message: this runs for every licence.
    if (!haveEn || !haveHd)
        throw plat::Error((haveEn ? hdPath_ : enPath_) + " ends after line " + std::to_string(line_ - 1) + " but " +
                          (haveEn ? enPath_ : hdPath_) + " goes on with line " + std::to_string(line_) +
                          ": the two files do not hold the same licences. " + Unchanged);
    SplitFields(enLine_, enFields_);
    SplitFields(hdLine_, hdFields_);
    if (enFields_[1] != hdFields_[1]) {
        const std::string line = std::to_string(line_);
        throw plat::Error("Line " + line + " of " + enPath_ + " (system id " + std::string(enFields_[1]) +
                          ") and line " + line + " of " + hdPath_ + " (system id " + std::string(hdFields_[1]) +
                          ") are not the same licence. " + Unchanged);
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Loading them into the license table

namespace {

std::string RowSql(const std::string& table) {
    std::string sql = "replace into " + table + " values (?";
    for (int i = 1; i < 27; ++i) sql += ",?";
    return sql + ");";
}

class RowStatement {
public:
    RowStatement(plat::Connection& conn, const std::string& table)
        : stmt_(conn, RowSql(table), "Cannot store a licence") {}

    // EN fields 1 to 23, then HD fields 6 to 9, in the table's column order. A row the database
    // rejects is passed over; anything else (a full disk, an I/O error, a trigger that undid the
    // transaction) must not pass for success.
    void insert(const UlsFiles& files) {
        for (int n = 1; n <= 23; ++n) stmt_.bindText(n, files.en(n));
        for (int n = 6; n <= 9; ++n) stmt_.bindText(18 + n, files.hd(n));
        stmt_.run();
    }

private:
    plat::Statement stmt_;
};

bool Kept(std::string_view state, const std::vector<std::string>& states) {
    const std::string_view code = state.substr(0, 3);
    return std::find(states.begin(), states.end(), code) != states.end();
}

// Into an emptied table the lookup indexes are built once from all the rows after they are in: far
// quicker than row by row, in less memory. The unique key stays, so that a row still replaces its
// licence's earlier one. Answers the statements that make them again.
std::vector<std::string> SetLookupIndexesAside(plat::Connection& conn, const std::string& table) {
    plat::Query lookups(conn, "lookupindexes");
    lookups.sql = "select m.name, m.sql from pragma_index_list(?) l join sqlite_master m on m.name = l.name "
                  "where l.\"unique\" = 0 and l.origin = 'c' and m.sql is not null";
    lookups.params = {table};
    std::vector<std::string> names, remake;
    for (lookups.open(); !lookups.eof(); lookups.next()) {
        names.push_back(lookups.fieldByName("name").asString());
        remake.push_back(lookups.fieldByName("sql").asString());
    }
    lookups.close();
    for (const std::string& name : names) conn.execute("drop index " + plat::QuoteName(name) + ";");
    return remake;
}

// Lets the windows repaint through the import's long statements (the emptying, building indexes).
class RepaintWhileRunning {
public:
    explicit RepaintWhileRunning(plat::Connection& conn) : conn_(conn) { conn_.setRepaintWhileRunning(true); }
    ~RepaintWhileRunning() {
        if (conn_.connected()) conn_.setRepaintWhileRunning(false);
    }

private:
    plat::Connection& conn_;
};

// A license database made before the system id became the key gets it here, in the import's own
// transaction, rather than at start-up: of several rows of one licence the newest (last written)
// stays.
void EnsureSysidKey(plat::Connection& conn, const std::string& table) {
    const std::string index = table + "_sysid";
    plat::Query existing(conn, "sysidkey");
    existing.sql = "select 1 from sqlite_master where type = 'index' and name = ? collate nocase";
    existing.params = {index};
    existing.open();
    const bool present = !existing.eof();
    existing.close();
    if (present) return;
    conn.execute("delete from " + table + " where sysid is not null and rowid not in (select max(rowid) from " +
                 table + " where sysid is not null group by sysid);");
    conn.execute("create unique index " + index + " on " + table + "(sysid);");
}

}  // namespace

UlsCount ImportUlsFiles(plat::Connection& conn, const std::string& table, UlsFiles& files, bool replaceAll,
                        const std::vector<std::string>& states) {
    // Fast bulk settings; the rollback journal stays, so a failed import keeps the old rows. The
    // cache holds the key index as it grows; the sorting that builds the lookup indexes spills to a
    // temporary file beyond the cache's size rather than taking memory.
    for (const char* pragma : {"PRAGMA synchronous = 0;", "PRAGMA cache_size = -32000;",
                               "PRAGMA locking_mode = EXCLUSIVE;"})
        conn.execute(pragma);
    std::vector<std::string> wanted;
    for (const std::string& s : states) wanted.push_back(UpperNonEmpty(s));

    UlsCount count;
    const RepaintWhileRunning repaint(conn);
    plat::Transaction work(conn);  // the emptying and the new rows stand or fall together
    std::vector<std::string> lookupIndexes;
    if (replaceAll) {
        lookupIndexes = SetLookupIndexesAside(conn, table);
        // Emptying a national table is one long step: the windows get to repaint right before it.
        plat::KeepPainted(true);
        conn.execute("delete from " + table + ";");
    }
    EnsureSysidKey(conn, table);
    RowStatement row(conn, table);
    while (files.next()) {
        plat::KeepPainted();
        ++count.total;
        if (!wanted.empty() && !Kept(files.en(18), wanted)) continue;
        ++count.processed;
        row.insert(files);
    }
    // A small cache sorts the index keys in short runs, each a step the windows wait for.
    conn.execute("PRAGMA cache_size = -8000;");
    for (const std::string& sql : lookupIndexes) conn.execute(sql);
    work.commit();
    return count;
}

// ---------------------------------------------------------------------------------------------
// The window

namespace {

constexpr int Width = 700, Height = 520;

struct UlsDay {
    const char *gmrs, *ham, *archive, *en, *hd;
};
constexpr UlsDay Days[] = {
    {"l_gm_mon.zip", "l_am_mon.zip", "mon_fcc.zip", "mon_en.dat", "mon_hd.dat"},
    {"l_gm_tue.zip", "l_am_tue.zip", "tue_fcc.zip", "tue_en.dat", "tue_hd.dat"},
    {"l_gm_wed.zip", "l_am_wed.zip", "wed_fcc.zip", "wed_en.dat", "wed_hd.dat"},
    {"l_gm_thu.zip", "l_am_thu.zip", "thu_fcc.zip", "thu_en.dat", "thu_hd.dat"},
    {"l_gm_fri.zip", "l_am_fri.zip", "fri_fcc.zip", "fri_en.dat", "fri_hd.dat"},
    {"l_gm_sat.zip", "l_am_sat.zip", "sat_fcc.zip", "sat_en.dat", "sat_hd.dat"},
};

void RemoveQuietly(const std::string& file) {
    std::error_code ec;
    fs::remove(file, ec);
}

void RenameQuietly(const std::string& from, const std::string& to) {
    std::error_code ec;
    fs::rename(from, to, ec);
}

std::string ExistingOrEmpty(const std::string& file) {
    std::error_code ec;
    return fs::exists(file, ec) ? file : std::string();
}

// What a file that should be a whole zip archive holds instead, or "" when it ends as one does.
// A server's error page comes with status 200 at times, and a body without a length can end early.
std::string WhatArrivedInstead(const std::string& archive) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(archive.c_str(), "rb"), &std::fclose);
    if (!file) return "";  // the unpacking says why
    // The archive's end record lies within its last 64 KB and some bytes.
    std::string head(512, '\0'), tail(66000, '\0');
    head.resize(std::fread(head.data(), 1, head.size(), file.get()));
    if (std::fseek(file.get(), 0, SEEK_END) != 0) return "";
    const long size = std::ftell(file.get());
    const long from = std::max(0L, size - long(tail.size()));
    if (size < 0 || std::fseek(file.get(), from, SEEK_SET) != 0) return "";
    tail.resize(std::fread(tail.data(), 1, tail.size(), file.get()));
    if (tail.find("PK\x05\x06") != std::string::npos) return "";
    if (head.empty()) return "an empty file";
    const std::size_t first = head.find_first_not_of(" \t\r\n");
    if (first != std::string::npos && head[first] == '<') return "a web page";
    if (head.starts_with("PK\x03\x04")) return "an archive cut short";
    return "a file that is not a zip archive";
}

// Whole seconds, a point and the hundredths, cut rather than rounded.
std::string SecondsText(std::chrono::steady_clock::duration elapsed) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
    const auto hundredths = (ms % 1000) / 10;
    return std::to_string(ms / 1000) + "." + (hundredths < 10 ? "0" : "") + std::to_string(hundredths);
}

}  // namespace

std::string UlsBaseAddress() {
    const char* set = std::getenv("CORVANE_ULS_URL");
    std::string address = set && *set ? set : "https://data.fcc.gov";
    while (address.ends_with('/')) address.pop_back();
    return address;
}

Tfccfrm::Tfccfrm() : Form("FCC Database Import", Width, Height) {
    servbox = new plat::RadioGroup("Download type", {"GMRS", "HAM"}, 2, this);
    servbox->setGeometry(24, 16, 300, 64);
    dlbox = new plat::RadioGroup("Download", {"Weekly", "Full"}, 1, this);
    dlbox->setGeometry(24, 92, 300, 84);
    dlbox->setItemIndex(1);
    areagrp = new plat::RadioGroup("Area", {"National", "State"}, 1, this);
    areagrp->setGeometry(24, 188, 300, 84);
    areagrp->setItemIndex(1);
    skip = plat::NewCheckBox("Skip download", false, {24, 286, 300, 28}, this);
    del = plat::NewCheckBox("Delete files after import", true, {24, 318, 300, 28}, this);

    Label2 = new QLabel("Records", this);
    Label2->setGeometry(370, 24, 100, 28);
    ens = new QLabel("0", this);
    ens->setGeometry(480, 24, 190, 28);
    plat::SetBold(ens);

    Label1 = new QLabel("The GMRS FCC database is over 1/2 million entries in size and the HAM database is over "
                        "1.5 million. It will grow as you update it via daily or weekly updates. Consider using "
                        "the State option.",
                        this);
    Label1->setGeometry(370, 70, 306, 200);
    Label1->setWordWrap(true);
    Label1->setMargin(8);
    Label1->setAutoFillBackground(true);
    plat::SetBackground(Label1, plat::colour::Yellow);
    plat::SetTextColour(Label1, Qt::black);

    dlbtn = plat::NewButton("Download and update", plat::Picture::Arrow, {24, 440, 260, 44}, this);
    closebtn = plat::NewButton("Close", plat::Picture::Cross, {Width - 184, 440, 160, 44}, this);
    plat::OnClick(dlbtn, [this] { dlbtnClick(); });
    plat::OnClick(closebtn, [this] { closebtnClick(); });
}

void Tfccfrm::FormShow() {
    plat::Table& license = LicenseTable();
    // A license file that cannot be read is reported when the operator starts the import.
    ens->setText(license.active() ? plat::toQ(IntToText(license.recordCount())) : QString("0"));
    servbox->setItemIndex(gmrsmode ? 0 : 1);
}

void Tfccfrm::dlbtnClick() {
    // No download is worth its minutes when the file it is for cannot take it.
    licstore.require();
    DownloadUls();
    ImportUls();
}

void Tfccfrm::closebtnClick() {
    plat::Table& license = LicenseTable();
    if (license.active()) license.cancel();
    Close();
}

std::string Tfccfrm::ServiceFolder() const {
    return cfg.dldir.str() + (gmrsChosen() ? "gmrs" : "ham") + pathsep;
}

void Tfccfrm::DownloadUls() {
    // Also when nothing is downloaded, the import follows the operator's choice: "Weekly" adds.
    weekly = dlbox->itemIndex() == 0;
    pathfrm->ShowModal();
    if (areagrp->itemIndex() == 1) {
        statefrm->ShowModal();
        if (statecancel) return;
    } else {
        // States chosen earlier in this run must not narrow a national update.
        statelist.clear();
    }
    if (cfg.dldir.str().empty()) pathfrm->ShowModal();
    // Without a folder the files would land wherever the process happens to be.
    if (cfg.dldir.str().empty()) throw plat::Error("No download folder is set.");
    if (skip->isChecked()) return;
    if (dlbox->itemIndex() == 0)
        DownloadWeekly(ServiceFolder());
    else
        DownloadFull(ServiceFolder());
}

void Tfccfrm::DownloadWeekly(const std::string& F) {
    for (const UlsDay& day : Days)
        Queue(std::string("/download/pub/uls/daily/") + (gmrsChosen() ? day.gmrs : day.ham), F + day.archive);
    Fetch();
    const plat::CommandHold hold = HoldCommands();
    for (const UlsDay& day : Days) {
        // A day file of an earlier run must not stand in for a day whose archive lacks one.
        RemoveQuietly(F + day.en);
        RemoveQuietly(F + day.hd);
        Unpack(F, day.archive);
        RenameQuietly(F + "EN.dat", F + day.en);
        RenameQuietly(F + "HD.dat", F + day.hd);
    }
    std::vector<std::string> en(7), hd(7);
    for (std::size_t i = 0; i < std::size(Days); ++i) {
        en[i] = ExistingOrEmpty(F + Days[i].en);
        hd[i] = ExistingOrEmpty(F + Days[i].hd);
    }
    JoinFiles(en, F + "EN.dat");
    JoinFiles(hd, F + "HD.dat");
}

void Tfccfrm::DownloadFull(const std::string& F) {
    const std::string archive = gmrsChosen() ? "l_gmrs.zip" : "l_amat.zip";
    Queue("/download/pub/uls/complete/" + archive, F + archive);
    Fetch();
    const plat::CommandHold hold = HoldCommands();
    Unpack(F, archive);
}

void Tfccfrm::Queue(const std::string& path, const std::string& localFile) {
    // A failed download must not leave an older archive to be unpacked as if it were new.
    RemoveQuietly(localFile);
    dlfrm->AddDownload(ulshost + path, localFile);
}

void Tfccfrm::Fetch() {
    dlfrm->ShowModal();
    if (dlfrm->Failures.empty()) return;
    // A file that did not arrive whole must not be unpacked: the operator needs the download's reason.
    std::string failures;
    for (const std::string& f : dlfrm->Failures) failures += "\n" + f;
    throw plat::Error("The download failed:" + failures + "\nNothing was imported; the license table is unchanged.");
}

void Tfccfrm::Unpack(const std::string& F, const std::string& archive) {
    // Record files of an earlier run must not pass for members of this archive.
    RemoveQuietly(F + "EN.dat");
    RemoveQuietly(F + "HD.dat");
    const std::string arrived = WhatArrivedInstead(F + archive);
    if (!arrived.empty()) {
        RemoveQuietly(F + archive);
        throw plat::Error("What arrived as " + F + archive + " is " + arrived +
                          ", not a whole zip archive; the file was removed. " + Unchanged);
    }
    UnzipAll(F, archive, del->isChecked());
}

plat::CommandHold Tfccfrm::HoldCommands() const { return plat::CommandHold({busyfrm}); }

void Tfccfrm::ImportUls() {
    const std::string F = ServiceFolder();
    std::optional<UlsCount> count;
    std::chrono::steady_clock::duration elapsed{};
    {
        const plat::CommandHold hold = HoldCommands();
        busyfrm->Show();
        plat::ProcessMessages();
        const auto closeBusy = qScopeGuard([] { busyfrm->Close(); });
        count = ImportFolder(F, elapsed);
    }
    if (!count) return plat::ShowMessage("No import files found. Make sure the Skip Download option is NOT checked.");
    plat::ShowMessage("Processed  " + IntToText(std::int32_t(count->processed)) + " records, out of " +
                      IntToText(std::int32_t(count->total)) + " total, in about " + SecondsText(elapsed) +
                      " seconds.");
    if (del->isChecked()) DeleteDatFiles(F);
    Close();
}

std::optional<UlsCount> Tfccfrm::ImportFolder(const std::string& F, std::chrono::steady_clock::duration& elapsed) {
    std::optional<UlsFiles> files;
    try {
        files.emplace(F);
    } catch (const plat::IoError&) {
        return std::nullopt;
    }
    UlsCount count;
    try {
        licstore.close();
        licstore.connection->connect();
        plat::ProcessMessages();
        const auto start = std::chrono::steady_clock::now();
        count = ImportUlsFiles(*licstore.connection, gmrsChosen() ? "gen" : "hen", *files, !weekly, statelist);
        elapsed = std::chrono::steady_clock::now() - start;
    } catch (const plat::DbError& e) {
        // The files are sound, the database could not take them (a full disk above all).
        const bool unchanged = !licstore.connection->inTransaction();
        ReopenLicenseTables();
        files.reset();
        throw plat::Error("The license import into " + licstore.connection->database + " failed: " + e.what() + ". " +
                          (unchanged ? Unchanged : "The license table may hold part of the update.") + " " +
                          RecordFilesAfterFailure(F));
    } catch (...) {
        ReopenLicenseTables();
        throw;
    }
    files.reset();
    licstore.open();
    return count;
}

// The tables come back whatever happened; the import's own error is the one to report.
void Tfccfrm::ReopenLicenseTables() {
    try {
        licstore.open();
    } catch (const plat::Error&) {
    }
}

// Hundreds of megabytes of record files must not stay on a full disk unless the operator keeps them.
std::string Tfccfrm::RecordFilesAfterFailure(const std::string& F) {
    if (!del->isChecked()) return "The record files are kept in " + F + " for another try.";
    DeleteDatFiles(F);
    return "The record files were deleted.";
}

void Tfccfrm::DeleteDatFiles(const std::string& Folder) {
    std::error_code ec;
    for (fs::directory_iterator it(Folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::string ext = it->path().extension().string();
        std::transform(ext.begin(), ext.end(), ext.begin(), [](char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; });
        std::error_code typeError;
        if (ext == ".dat" && it->is_regular_file(typeError)) RemoveQuietly(it->path().string());
    }
}
