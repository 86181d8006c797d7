#pragma once
// The data module: both database connections, the log and license tables, and their data sources.
#include <functional>
#include <string>

#include "fcc/licensestore.h"
#include "platform/dataset.h"

// What a road that logs a station gives its check-in; the row rule adds the session, the date that
// session has stored and the time.
struct CheckinValues {
    std::string callsign, name, location, type;
    bool member = false;
};

class Tdm {
public:
    // Declares the tables and their fields; DataModuleCreate then puts the database files in place
    // and opens everything. Its error is reported by the caller, which goes on with the tables closed.
    Tdm();
    ~Tdm();
    Tdm(const Tdm&) = delete;
    Tdm& operator=(const Tdm&) = delete;

    void DataModuleCreate();
    void preparedb();
    void copyfcc();
    void opendb();
    void closedb();
    // Opens the license tables; raises the error when fcc.db cannot serve them.
    void openfcc();
    void closefcc();
    // Raises a plain error naming fcc.db and why, when the license tables could not be opened.
    void RequireLicenses() const;
    // Brings net.db to the schema of this program, one upgrade step after the other from the version
    // the file records, noting each step's version; opendb stores them with the opened tables.
    void migratedb();
    // The license file, tables and lookup query as the license subsystem reaches them.
    LicenseStore licenseStore();

    // Runs `work` on the log as one transaction that claims net.db before it starts, so a log another
    // program holds fails before anything changes. When a later step fails nothing of the work stays
    // stored, sess and checkins are read again and the session shown before is shown again; the error
    // goes on to the caller. Changed rows pending in sess and checkins are stored first, on their own,
    // so that taking the work back never takes them too.
    void AllOrNothing(const std::function<void()>& work);

    plat::Connection ndb;   // net.db
    plat::Connection feds;  // fcc.db

    plat::Table members{ndb, "members", "members"};
    plat::Table nets{ndb, "nets", "nets"};
    plat::Table sess{ndb, "sess", "sessions"};
    plat::Table checkins{ndb, "checkins", "checkin"};
    plat::Table gen{feds, "gen", "GEN"};
    plat::Table hen{feds, "hen", "HEN"};
    plat::Query sqlcall{feds, "sqlcall"};
    plat::SqlScript compress{feds};

    plat::DataSource memsrc{&members};
    plat::DataSource netsrc{&nets};
    plat::DataSource sessrc{&sess};
    plat::DataSource chksrc{&checkins};

    // Persistent fields of the log tables.
    plat::Field *memberscallsign, *membersName, *memberslocation, *memberscurrent, *membersphone,
        *membershandle, *membersmod, *membersarrl, *membersid, *membersType;
    plat::Field *netsname, *netsSced, *netspurp, *netsscript, *netscontroller, *netsservtyp;
    plat::Field *sesssession, *sessdate, *sessstime, *sessetime, *sesscontrol, *sessnetname, *sessmod,
        *sessservtyp;
    plat::Field *checkinscallsign, *checkinsname, *checkinslocation, *checkinsdate, *checkinsmember,
        *checkinssession, *checkinschkonly, *checkinstraffic, *checkinsseq, *checkinstype;

    // The license tables (gen/hen) carry one field per column, reached by column name
    // (gen.fieldByName("callsign") is the field object "gencallsign").

    // Logs a station in the current session. One that cannot be stored is taken back rather than left
    // pending, where every later check-in would trip over it. Answers the values as stored (cut to
    // their columns).
    CheckinValues AddCheckin(const CheckinValues& values);

    // Row rules, attached to the tables' and data sources' events. Those given the dataset act on the
    // row being stored, which is the shared table's or a window's own copy of it (OwnRows).
    void membersBeforePost(plat::Dataset& row);
    void membersAfterPost();
    void membersAfterDelete();
    void checkinsBeforePost();
    void checkinsAfterPost();
    void chksrcDataChange();
    void sessrcStateChange();
    void sessAfterEdit();
    void sessBeforePost(plat::Dataset& row);
    void sessAfterPost();
    // The nets table has no row rule of its own.
    void netsBeforePost() {}

    // While many rows are stored in a row (a log import), members and sessions are not re-read after
    // each one and the quick-search list is rebuilt once, when the batch ends.
    void beginBatch();
    void endBatch();

private:
    // The license tables, when fcc.db allows; else the reason is kept for RequireLicenses.
    void openLicenses();
    std::string licenseProblem_;
    // Why net.db cannot be written, as opendb found it; empty when it can.
    std::string logWriteProblem_;

    void FollowSessionDate(plat::Dataset& row);

    void declareFields();
    void attachRules();
    // The quick-search list of the members of the service being logged; members is left on its first row.
    void rebuildQuickList();
    bool batch_ = false;
    bool quickListStale_ = false;
};

extern Tdm* dm;

// A window's own dataset over one row of a log table, with that table's fields and row rules: what
// the window edits in it stays its own until it stores or drops it, whatever moves, re-reads or
// stores the shared table meanwhile.
class OwnRows : public plat::Table {
public:
    OwnRows(plat::Table& shared, const std::string& name);
    // Holds the row that is current in the shared table (none when it has none).
    void OpenOnShared();
    // Holds a new row only.
    void OpenNew();
    // It is opening itself anew: a close meanwhile is its own.
    bool reopening() const { return reopening_; }

private:
    void Reopen(std::int64_t rowid);
    plat::Table& shared_;
    bool reopening_ = false;
};

// Stores a text that code (not an edit) gives a column, cut to the column's size as a bound edit cuts
// typing, so that no stored text is longer than the edits can show and hold.
void SetText(plat::Field& field, const std::string& text);
