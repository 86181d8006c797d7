#include "core/data.h"

#include <QScopeGuard>
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <system_error>
#include <utility>

#include "base/globals.h"
#include "base/utils.h"
#include "core/main.h"
#include "fcc/fcc.h"
#include "platform/dbcontrols.h"
#include "platform/errors.h"
#include "platform/messages.h"
#include "platform/qtext.h"
#include "platform/quickbox.h"
#include "platform/styledbutton.h"
#include "platform/wholefile.h"

namespace fs = std::filesystem;
using plat::FieldKind;

Tdm* dm = nullptr;

namespace {

std::string ReadStart(const std::string& file, std::uintmax_t size) {
    std::ifstream in(file, std::ios::binary);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(size));
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return bytes;
}

// A database file with nothing in it: 0 bytes, the first part of its template only (a copy a full
// disk cut short), or a database without any table. A file SQLite cannot read otherwise is not
// empty: it may still hold the operator's data.
bool HoldsNothing(const std::string& file, const std::string& templ) {
    std::error_code ec;
    const auto size = fs::file_size(file, ec);
    if (ec) return false;
    if (size == 0) return true;
    if (size < fs::file_size(templ, ec) && !ec) {
        const std::string start = ReadStart(templ, size);
        if (start.size() == size && start == ReadStart(file, size)) return true;
    }
    try {
        plat::Connection db;
        db.database = file;
        db.connect();
        plat::Query tables(db, "tables");
        tables.sql = "select 1 from sqlite_master limit 1";
        tables.open();
        return tables.eof();
    } catch (const std::exception&) {
        return false;
    }
}

// A missing or empty database file is made from its template, whole or not at all.
void PutInPlace(const std::string& templ, const std::string& file) {
    std::error_code ec;
    if (fs::exists(file, ec) && !HoldsNothing(file, templ)) return;
    try {
        plat::CopyWhole(templ, file);
    } catch (const plat::IoError& e) {
        throw plat::Error("Cannot make \"" + file + "\" from the template \"" + templ + "\": " + e.what());
    }
}

// A missing table is named as such, not as a failing statement on it.
bool HasColumn(plat::Connection& db, const std::string& table, const std::string& column) {
    plat::Query columns(db, "columns");
    columns.sql = "SELECT count(*), count(CASE WHEN name = ? COLLATE NOCASE THEN 1 END) FROM pragma_table_info(?)";
    columns.params = {column, table};
    columns.open();
    if (columns.fields()[0]->asString() == "0") throw plat::DbError("Table " + table + " not found");
    return columns.fields()[1]->asString() != "0";
}

// The earlier release knew no service types: every member and check-in it logged was GMRS. A file
// made from the template before versions were kept has the columns already, and keeps its values.
void AddServiceTypes(plat::Connection& db) {
    for (const std::string table : {"checkin", "members"})
        if (!HasColumn(db, table, "type")) {
            db.execute("ALTER TABLE " + table + " ADD COLUMN type varchar(6);");
            db.execute("UPDATE " + table + " SET type = 'GMRS';");
        }
}

// The upgrades of net.db in order. Step n brings a file of schema version n (PRAGMA user_version) to
// version n + 1; the template is made at the last version (schema/net.sql).
using UpgradeStep = void (*)(plat::Connection&);
const UpgradeStep UpgradeSteps[] = {AddServiceTypes};

int SchemaVersion(plat::Connection& db) {
    plat::Query version(db, "version");
    version.sql = "PRAGMA user_version";
    version.open();
    return std::stoi(version.fields().front()->asString());
}

// A log a newer program wrote may hold rules this one does not know: it is neither upgraded nor used.
void RequireKnownSchema(plat::Connection& db) {
    const int version = SchemaVersion(db);
    const auto known = std::size(UpgradeSteps);
    if (version > static_cast<int>(known))
        throw plat::DbError("it was written by a newer Corvane, at schema version " + std::to_string(version) +
                            ", and this Corvane knows schema version " + std::to_string(known) +
                            " at most. The file is left as it is: use it with the newer Corvane");
}

// The rules that keep the main window's counter and buttons right run only while it shows.
bool MainShowing() { return mainfrm && mainfrm->showing(); }

void ShowCount() {
    if (mainfrm) mainfrm->ShowCheckinCount();
}

// What the main window's session edit shows; the field itself while there is no such edit.
std::string ShownText(const plat::DBEdit* edit, const plat::Field& field) {
    return edit ? plat::fromQ(edit->text()) : field.asString();
}

}  // namespace

Tdm::Tdm() {
    declareFields();
    attachRules();
}

// Nothing stored may end the program on its way out: a failing store is reported instead.
Tdm::~Tdm() {
    plat::Guard([this] { ndb.disconnect(); });
    plat::Guard([this] { feds.disconnect(); });
}

void Tdm::declareFields() {
    members.setSortedFields("callsign Asc");
    memberscallsign = &members.addField("callsign", FieldKind::Text, 15, true);
    membersName = &members.addField("Name", FieldKind::Text, 50);
    memberslocation = &members.addField("location", FieldKind::Text, 50);
    memberscurrent = &members.addField("current", FieldKind::Text, 5);
    membersphone = &members.addField("phone", FieldKind::Text, 12);
    membershandle = &members.addField("handle", FieldKind::Text, 50);
    membersmod = &members.addField("mod", FieldKind::DateTime);
    membersarrl = &members.addField("arrl", FieldKind::Text, 4);
    membersid = &members.addField("id", FieldKind::Int64);
    membersType = &members.addField("Type", FieldKind::Text, 6);

    nets.setSortedFields("name Asc");
    netsname = &nets.addField("name", FieldKind::Text, 100, true);
    netsSced = &nets.addField("Sced", FieldKind::Text, 255, true);
    netspurp = &nets.addField("purp", FieldKind::Text, 1000, true);
    netsscript = &nets.addField("script", FieldKind::Memo);
    netscontroller = &nets.addField("controller", FieldKind::Text, 60);
    netsservtyp = &nets.addField("servtyp", FieldKind::Text, 5);

    sess.setSortedFields("mod Desc");
    sesssession = &sess.addField("session", FieldKind::Text, 20, true);
    sessdate = &sess.addField("date", FieldKind::Text, 10);
    sessstime = &sess.addField("stime", FieldKind::Text, 8);
    sessetime = &sess.addField("etime", FieldKind::Text, 8);
    sesscontrol = &sess.addField("control", FieldKind::Text, 50);
    sessnetname = &sess.addField("netname", FieldKind::Text, 100);
    sessmod = &sess.addField("mod", FieldKind::DateTime);
    sessservtyp = &sess.addField("servtyp", FieldKind::Text, 5);

    checkinscallsign = &checkins.addField("callsign", FieldKind::Text, 15, true);
    checkinsname = &checkins.addField("name", FieldKind::Text, 50);
    checkinslocation = &checkins.addField("location", FieldKind::Text, 50);
    checkinsdate = &checkins.addField("date", FieldKind::Text, 10, true);
    checkinsmember = &checkins.addField("member", FieldKind::Boolean);
    checkinssession = &checkins.addField("session", FieldKind::Text, 20, true);
    checkinschkonly = &checkins.addField("chkonly", FieldKind::Boolean);
    checkinstraffic = &checkins.addField("traffic", FieldKind::Boolean);
    checkinsseq = &checkins.addField("seq", FieldKind::DateTime, 0, true);
    checkinstype = &checkins.addField("type", FieldKind::Text, 6);
    checkins.setMaster(&sessrc, "session;date", "session;date");

    for (plat::Table* t : {&gen, &hen}) {
        t->setSortedFields("callsign Asc");
        t->setLarge(true);
        for (const LicenseColumn& c : LicenseColumns)
            t->addField(c.name, FieldKind::Text, c.width, std::string(c.name) == "callsign");
    }

    compress.script = "vacuum;";
    compress.delimiter = ';';
}

void Tdm::attachRules() {
    members.BeforePost = [this](plat::Dataset& row) { membersBeforePost(row); };
    members.AfterPost = [this](plat::Dataset&) { membersAfterPost(); };
    members.AfterDelete = [this](plat::Dataset&) { membersAfterDelete(); };
    checkins.BeforePost = [this](plat::Dataset&) { checkinsBeforePost(); };
    checkins.AfterPost = [this](plat::Dataset&) { checkinsAfterPost(); };
    chksrc.OnDataChange = [this](plat::Field*) { chksrcDataChange(); };
    sessrc.OnStateChange = [this] { sessrcStateChange(); };
    sess.AfterEdit = [this](plat::Dataset&) { sessAfterEdit(); };
    sess.BeforePost = [this](plat::Dataset& row) { sessBeforePost(row); };
    sess.AfterPost = [this](plat::Dataset&) { sessAfterPost(); };
    nets.BeforePost = [this](plat::Dataset&) { netsBeforePost(); };
}

// A member without a usable call sign is dropped silently.
void Tdm::membersBeforePost(plat::Dataset& row) {
    plat::Field& callsign = row.fieldByName("callsign");
    const std::string call = callsign.asString();
    if (call.find("uninitialized") != std::string::npos || call.find_first_not_of(' ') == std::string::npos) {
        row.cancel();
        return;
    }
    callsign.setAsString(UpperNonEmpty(call));
    for (const char* column : {"Name", "location"}) {
        plat::Field& f = row.fieldByName(column);
        f.setAsString(ProperCase(f.asString()));
    }
}

void Tdm::membersAfterPost() {
    if (batch_) {
        quickListStale_ = true;
        return;
    }
    if (mainfrm) mainfrm->srcbox->clearAll();
    members.refresh();
    rebuildQuickList();
}

void Tdm::beginBatch() {
    batch_ = true;
    quickListStale_ = false;
}

void Tdm::endBatch() {
    batch_ = false;
    if (!std::exchange(quickListStale_, false)) return;
    if (mainfrm) mainfrm->srcbox->clearAll();
    if (members.active()) members.refresh();
    rebuildQuickList();
}

void Tdm::membersAfterDelete() {
    if (mainfrm) mainfrm->srcbox->clearAll();
    rebuildQuickList();
}

// The members of the service being logged, as the list holds them; members is left on its first row.
void Tdm::rebuildQuickList() {
    if (mainfrm) mainfrm->AddQuickEntries(ServiceWord());
    // A change the People grid holds unsaved stays on its row: moving would store it.
    if (members.active() && !members.modified()) members.first();
    if (mainfrm && mainfrm->srcbox->count() > 0) mainfrm->srcbox->setItemIndex(0);
}

// A new check-in belongs to the current session as stored: a date typed into it but not saved is
// no date of the session, and the check-in would drop out of its list.
void Tdm::checkinsBeforePost() {
    const std::string call = checkinscallsign->asString();
    if (call.empty()) return;
    const std::string name = ProperCase(checkinsname->asString());
    const std::string location = ProperCase(checkinslocation->asString());
    checkinscallsign->setAsString(UpperNonEmpty(call));
    checkinsname->setAsString(name);
    checkinslocation->setAsString(location);
    if (checkins.state() == plat::DsState::Insert) {
        checkinssession->setAsString(sesssession->asSavedString());
        checkinsdate->setAsString(sessdate->asSavedString());
        checkinsseq->setAsDateTime(plat::Now());
    }
}

CheckinValues Tdm::AddCheckin(const CheckinValues& values) {
    checkins.append();
    try {
        SetText(*checkinscallsign, values.callsign);
        SetText(*checkinsname, values.name);
        SetText(*checkinslocation, values.location);
        checkinsmember->setAsBoolean(values.member);
        checkinstype->setAsString(values.type);
        CheckinValues held{checkinscallsign->asString(), checkinsname->asString(), checkinslocation->asString(),
                           values.type, checkinsmember->asBoolean()};
        checkins.post();
        return held;
    } catch (...) {
        checkins.cancel();
        throw;
    }
}

void Tdm::checkinsAfterPost() {
    checkins.refresh();
    checkins.last();
    ShowCount();
}

void Tdm::chksrcDataChange() {
    if (MainShowing()) ShowCount();
}

void Tdm::sessrcStateChange() {
    if (!MainShowing()) return;
    if (sess.state() == plat::DsState::Insert) {
        mainfrm->newbtn->setEnabled(false);
        mainfrm->endbtn->setEnabled(true);
    } else {
        mainfrm->endbtn->setEnabled(mainfrm->sessactive);
        mainfrm->newbtn->setEnabled(true);
    }
    ShowCount();
}

void Tdm::sessAfterEdit() {
    if (mainfrm) mainfrm->savebtn->setEnabled(true);
    ShowCount();
}

// The main window's edits show the shared row; a window's own copy has only its fields.
void Tdm::sessBeforePost(plat::Dataset& row) {
    const bool shown = mainfrm && &row == &sess;
    plat::Field& control = row.fieldByName("control");
    plat::Field& netname = row.fieldByName("netname");
    control.setAsString(ProperCase(ShownText(shown ? mainfrm->controltxt : nullptr, control)));
    netname.setAsString(ProperCase(ShownText(shown ? mainfrm->netnametxt : nullptr, netname)));
    FollowSessionDate(row);
}

void Tdm::sessAfterPost() {
    if (batch_) return;
    sess.refresh();
    // A move would store what the main window holds unsaved there (another window's row was stored).
    if (!sess.modified() && sess.recNo() != 1) sess.first();
    ShowCount();
}

// Check-ins belong to their session by id and date: when an edit changes the session's date, its
// check-ins move with it instead of dropping out of sight. This runs inside the session's own
// store, so the two are stored together or not at all; the date they move from is the one in the
// database, whatever another window's copy of the row still shows.
void Tdm::FollowSessionDate(plat::Dataset& row) {
    const plat::Field& date = row.fieldByName("date");
    if (row.state() != plat::DsState::Edit || date.asString() == date.asSavedString()) return;
    ndb.execute("UPDATE checkin SET date = ?1 WHERE (session, date) = (SELECT session, date FROM sessions WHERE rowid = ?2)",
                {date.asString(), row.rowId()});
}

void Tdm::DataModuleCreate() { preparedb(); }

void Tdm::preparedb() {
    ndb.disconnect();
    feds.disconnect();
    MakeDataFolder();
    PutInPlace(progdir + "net.db1", datadir + "net.db");
    opendb();
    if (!logWriteProblem_.empty())
        plat::ReportError("Corvane cannot store anything in the log database " + ndb.database + ": " + logWriteProblem_ +
                          ". The log shows, but every change to it fails until this is mended and Corvane is "
                          "started again.");
}

void Tdm::copyfcc() { plat::CopyWhole(progdir + "fcc.db1", datadir + "fcc.db"); }

void Tdm::opendb() {
    ndb.database = datadir + "net.db";
    ndb.connect();
    // A file that cannot be written is used as it is: it opens when it needs no upgrade.
    logWriteProblem_ = ndb.writeProblem();
    try {
        // Upgraded and opened in one go: a file whose tables still do not open is left as it was.
        RequireKnownSchema(ndb);
        std::optional<plat::Transaction> upgrade;
        if (logWriteProblem_.empty()) {
            upgrade.emplace(ndb);
            migratedb();
        }
        for (plat::Table* t : {&sess, &checkins, &members, &nets}) t->open();
        if (upgrade) upgrade->commit();
    } catch (const plat::Error& e) {
        ndb.disconnect();  // nothing is pending: an upgrade that failed was rolled back
        throw plat::DbError("The log database " + ndb.database + " cannot be used: " + e.what() +
                            (logWriteProblem_.empty() ? "" : " (it cannot be upgraded either: " + logWriteProblem_ + ")"));
    }
    openLicenses();
}

// The log does not depend on the license file: a damaged or missing one closes only the license
// tables, and the license functions report why (RequireLicenses).
void Tdm::openLicenses() {
    feds.database = datadir + "fcc.db";
    feds.setAutoCommit(true);
    licenseProblem_.clear();
    try {
        // Connecting would create the file, and an empty one would then stay behind.
        PutInPlace(progdir + "fcc.db1", feds.database);
        openfcc();
    } catch (const plat::Error& e) {
        closefcc();
        licenseProblem_ = e.what();
    }
}

void Tdm::RequireLicenses() const {
    if (licenseProblem_.empty()) return;
    throw plat::DbError("The license file " + datadir + "fcc.db cannot be used (" + licenseProblem_ +
                        "). The log works without it. To start the license data afresh, close the program and "
                        "delete or replace that file.");
}

void Tdm::closedb() {
    ndb.disconnect();
    feds.disconnect();
}

void Tdm::openfcc() {
    feds.connect();
    static const char* const pragmas[][2] = {{"journal_mode", "Delete"},
                                             {"synchronous", "Full"},
                                             {"cache_size", "10000"},
                                             {"locking_mode", "Normal"},
                                             {"temp_store", "Default"}};
    for (const auto& p : pragmas) feds.execute(std::string("PRAGMA ") + p[0] + " = " + p[1] + ";");
    gen.open();
    hen.open();
}

void Tdm::closefcc() { feds.disconnect(); }

LicenseStore Tdm::licenseStore() {
    return {.connection = &feds,
            .gen = &gen,
            .hen = &hen,
            .lookup = &sqlcall,
            .open = [this] { openfcc(); },
            .close = [this] { closefcc(); },
            .require = [this] { RequireLicenses(); },
            .sessionServiceType = [this] { return sessservtyp->asString(); },
            .returnToQuickSearch = {}};
}

void Tdm::AllOrNothing(const std::function<void()>& work) {
    for (plat::Table* t : {&checkins, &sess})
        if (t->modified()) t->post();
    const std::string shown = sesssession->asString();
    bool begun = false;
    try {
        plat::Transaction whole(ndb, plat::Transaction::Lock::Immediate);
        begun = true;
        work();
        whole.commit();
    } catch (const std::exception& failure) {
        if (!begun) throw;
        try {
            sess.cancel();
            sess.refresh();
            if (!shown.empty()) sess.locate({"session"}, {shown});
        } catch (const std::exception& again) {
            throw plat::DbError(std::string(failure.what()) + " (reading the log again failed too: " + again.what() +
                                ")");
        }
        throw;
    }
}

void Tdm::migratedb() {
    const std::size_t done = static_cast<std::size_t>(std::max(0, SchemaVersion(ndb)));
    for (std::size_t step = done; step < std::size(UpgradeSteps); ++step) {
        UpgradeSteps[step](ndb);
        ndb.execute("PRAGMA user_version = " + std::to_string(step + 1));
    }
}

OwnRows::OwnRows(plat::Table& shared, const std::string& name)
    : plat::Table(shared.connection(), name, shared.tableName()), shared_(shared) {
    addFieldsLike(shared);
    // The shared table's rules, as they stand when the row is stored.
    BeforePost = [&shared](plat::Dataset& row) {
        if (shared.BeforePost) shared.BeforePost(row);
    };
    AfterPost = [&shared](plat::Dataset& row) {
        if (shared.AfterPost) shared.AfterPost(row);
    };
}

void OwnRows::OpenOnShared() { Reopen(shared_.rowId()); }

void OwnRows::OpenNew() {
    Reopen(0);
    insert();
}

void OwnRows::Reopen(std::int64_t rowid) {
    reopening_ = true;
    const auto done = qScopeGuard([this] { reopening_ = false; });
    openOnRow(rowid);
}

void SetText(plat::Field& field, const std::string& text) { field.setAsString(plat::CutToLength(text, field.size())); }
