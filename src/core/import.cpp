#include "core/import.h"

#include <QScopeGuard>
#include <QStyle>
#include <filesystem>
#include <fstream>
#include <optional>
#include <system_error>
#include <unordered_map>
#include <vector>

#include "base/globals.h"
#include "base/utils.h"
#include "core/data.h"
#include "core/exportdb.h"
#include "core/main.h"
#include "core/warning.h"
#include "platform/colours.h"
#include "platform/errors.h"
#include "platform/flagtext.h"
#include "platform/messages.h"
#include "platform/qtext.h"
#include "platform/textlimit.h"
#include "platform/wholefile.h"
#include "platform/widgets.h"

namespace fs = std::filesystem;
using plat::fromQ;
using plat::toQ;

std::string lastimpdir;
Timpdb* impdb = nullptr;

namespace {

enum class Copy { Text, Flag, Truth, Time };

struct Column {
    const char* name;
    Copy copy;
};

// Kept with the user's data: the program folder of an installed copy is read-only.
std::string ImpDatPath() { return datadir + "imp.dat"; }
std::string OldImpDatPath() { return progdir + "imp.dat"; }

// Whole or not at all: a full disk keeps the folder written before.
void WriteImpDat(const std::string& line) {
    plat::WholeFile out(ImpDatPath());
    const std::string text = line + '\n';
    out.write(text.data(), text.size());
    out.commit();
}

// Reads the first line of imp.dat (from the program folder while the data folder has none yet);
// answers false when the file cannot be opened or read.
bool ReadImpDat(std::string& line) {
    line.clear();
    std::error_code ec;
    std::ifstream in(fs::exists(ImpDatPath(), ec) ? ImpDatPath() : OldImpDatPath(), std::ios::binary);
    if (!in) return false;
    if (!std::getline(in, line) && !in.eof()) return false;
    if (line.ends_with('\r')) line.pop_back();
    return true;
}

// A text as the column stores what is typed into it: the merge stores no other, and finds rows by it.
std::string StoredText(const plat::Field& to, const std::string& text) {
    return plat::StorableText(text, to.kind() == plat::FieldKind::Memo, to.size());
}

void CopyValue(Copy copy, plat::Field& to, const plat::Field& from) {
    if (copy == Copy::Flag) return to.setAsString(plat::FlagTextIsTrue(from.asString()) ? "T" : "F");
    if (copy == Copy::Truth) return to.setAsBoolean(from.asBoolean());
    if (from.isNull()) return to.clear();
    if (copy == Copy::Text) return to.setAsString(StoredText(to, from.asString()));
    const auto time = from.asDateTime();
    time ? to.setAsDateTime(*time) : to.clear();
}

// The room a label needs to show `text` whole in its font.
QSize TextSize(const QLabel* l, const char* text) {
    const int margins = l->contentsMargins().left() + l->contentsMargins().right() + 2 * l->margin();
    return {l->fontMetrics().horizontalAdvance(text) + margins, l->fontMetrics().height()};
}

// A key's texts without regard to case, as one text.
std::string KeyText(const std::vector<std::string>& parts) {
    std::string key;
    for (const std::string& part : parts) {
        for (char c : part) key += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        key += '\x1f';
    }
    return key;
}

constexpr int RowsBetweenRepaints = 1000;

// Strictly later; a source without a time is never later, and any time is later than none.
bool Later(const plat::Field& source, const plat::Field& stored) {
    const auto s = source.asDateTime();
    if (!s) return false;
    const auto d = stored.asDateTime();
    return !d || s->toDbText() > d->toDbText();
}

}  // namespace

// One table of the archive and how its rows are merged into the log.
struct Timpdb::Phase {
    const char* source;             // the archive's table
    std::vector<std::string> key;   // matched without regard to case
    const char* storedOrder;        // the log table's order, in which a key's first stored row is met
    std::vector<Column> columns;    // written in this order
    const char* newerBy;            // a found row is overwritten only when this time is later; null: always
    const char* serviceType;        // copied into new rows when the archive has the column; null: none
};

const std::vector<Timpdb::Phase>& Timpdb::Phases() {
    using C = Copy;
    static const std::vector<Phase> phases = {
        {"Members", {"callsign", "Name"}, "callsign",
         {{"callsign", C::Text}, {"Name", C::Text}, {"location", C::Text}, {"current", C::Flag},
          {"handle", C::Text}, {"phone", C::Text}, {"arrl", C::Flag}},
         nullptr, "Type"},
        {"Nets", {"Name"}, "name",
         {{"name", C::Text}, {"purp", C::Text}, {"Sced", C::Text}, {"script", C::Text},
          {"controller", C::Text}, {"servtyp", C::Text}},
         nullptr, nullptr},
        {"sessions", {"netname", "session"}, "mod DESC",
         {{"netname", C::Text}, {"date", C::Text}, {"stime", C::Text}, {"etime", C::Text},
          {"control", C::Text}, {"session", C::Text}, {"mod", C::Time}, {"servtyp", C::Text}},
         "mod", nullptr},
        {"checkin", {"callsign", "name", "session"}, "rowid",
         {{"name", C::Text}, {"date", C::Text}, {"location", C::Text}, {"member", C::Truth},
          {"callsign", C::Text}, {"session", C::Text}, {"seq", C::Time}, {"chkonly", C::Truth},
          {"traffic", C::Truth}},
         "seq", "type"},
    };
    return phases;
}

Timpdb::Timpdb() : Form("Import DB", 600, 300) {
    Label1 = plat::NewLabel("DB to import", {16, 16}, this, plat::LabelFont::Bold);
    dbtxt = new QLineEdit(this);
    plat::LimitText(dbtxt);
    dbtxt->setGeometry(16, 44, 500, 33);
    srchbtn = plat::NewButton("", plat::Picture::None, {528, 44, 56, 33}, this);
    srchbtn->setIcon(style()->standardIcon(QStyle::SP_DirIcon));
    dir.Title = "Folder of the database to import";

    Label2 = plat::NewLabel("People", {16, 96}, this, plat::LabelFont::Bold);
    Label3 = plat::NewLabel("Nets", {16, 124}, this, plat::LabelFont::Bold);
    Label4 = plat::NewLabel("Sessions", {16, 152}, this, plat::LabelFont::Bold);
    Label5 = plat::NewLabel("Checkins", {16, 180}, this, plat::LabelFont::Bold);
    mcnt = plat::NewLabel("0", {120, 96}, this);
    ncnt = plat::NewLabel("0", {120, 124}, this);
    scnt = plat::NewLabel("0", {120, 152}, this);
    ccnt = plat::NewLabel("0", {120, 180}, this);
    memlbl = plat::NewLabel("Importing from Members table", {220, 96}, this, plat::LabelFont::Bold);
    netlbl = plat::NewLabel("Importing from Nets table", {220, 124}, this, plat::LabelFont::Bold);
    seslbl = plat::NewLabel("Importing from Sessions table", {220, 152}, this, plat::LabelFont::Bold);
    chklbl = plat::NewLabel("Importing from Checkins table", {220, 180}, this, plat::LabelFont::Bold);
    // Wide enough for a count of seven digits and for the longest progress text.
    for (QLabel* l : {mcnt, ncnt, scnt, ccnt}) l->setFixedSize(l->sizeHint().expandedTo(TextSize(l, "8888888")));
    QSize progressSize;
    for (QLabel* l : {memlbl, netlbl, seslbl, chklbl}) progressSize = progressSize.expandedTo(l->sizeHint());
    for (QLabel* l : {memlbl, netlbl, seslbl, chklbl}) {
        l->setFixedSize(progressSize);
        plat::SetBackground(l, plat::colour::Yellow);
    }
    hideProgress();

    Panel1 = new QWidget(this);
    Panel1->setGeometry(0, 236, 600, 64);
    startbtn = plat::NewButton("Start Import", plat::Picture::Check, {140, 14, 180, 33}, Panel1);
    closebtn = plat::NewButton("Close", plat::Picture::Cross, {360, 14, 120, 33}, Panel1);

    plat::OnClick(srchbtn, [this] { srchbtnClick(); });
    plat::OnClick(startbtn, [this] { startbtnClick(); });
    plat::OnClick(closebtn, [this] { closebtnClick(); });
}

void Timpdb::hideProgress() {
    for (QLabel* l : {memlbl, chklbl, netlbl, seslbl}) l->hide();
}

// The box shows the export folder whenever the window opens. This is done here and not on every
// activation: closing the folder chooser activates the window again and would wipe the choice.
void Timpdb::FormShow() {
    const bool read = ReadImpDat(lastimpdir);
    const std::string folder = read ? lastimpdir : cfg.expdir.str();
    dbtxt->setText(toQ(exportdir));
    hideProgress();
    WriteImpDat(folder);
}

void Timpdb::FormActivate() { hideProgress(); }

void Timpdb::srchbtnClick() {
    dir.InitialDir = fromQ(dbtxt->text());
    if (!dir.Execute()) return;
    lastimpdir = plat::WithTrailingSeparator(dir.FileName, pathsep);
    dbtxt->setText(toQ(lastimpdir));
}

void Timpdb::closebtnClick() {
    WriteImpDat(lastimpdir);
    Close();
}

void Timpdb::startbtnClick() {
    const std::string typed = fromQ(dbtxt->text());
    if (const std::string fault = FolderFault(typed, "folder to import from"); !fault.empty())
        throw plat::Error(fault + ". Nothing was imported.");
    const std::string folder = AsFolder(typed);
    if (!unpack(folder)) {
        warnfrm->msglbl->setText(toQ("No import file was found in " + folder + ". No " + ExportZipName + " or " +
                                     ExportDbName + " file was found."));
        warnfrm->ShowModal();
        Close();
        return;
    }
    openSource(folder + ExportDbName);
    const auto idle = holdOtherWork();
    std::string failure;
    try {
        mergeAll();
    } catch (const std::exception& e) {
        failure = e.what();
    }
    // The log is reopened either way, so that every table shows what was stored.
    closeSource();
    const std::string report = storeMerge(failure);
    dm->closedb();
    dm->opendb();
    // The check-in grid is let go until the hold ends, so no rule counts the reopened check-ins.
    if (mainfrm) {
        mainfrm->ShowRunningSession();
        mainfrm->ShowCheckinCount();
    }
    if (!report.empty()) throw plat::Error(report);
    plat::ProcessMessages();
}

// Ends the import's one transaction; answers what went wrong and what became of the rows merged.
std::string Timpdb::storeMerge(const std::string& failure) {
    const bool open = dm->ndb.inTransaction();
    std::string notStored;
    try {
        dm->ndb.setAutoCommit(true);
    } catch (const std::exception& e) {
        notStored = e.what();
    }
    if (failure.empty() && notStored.empty()) return "";
    if (failure.empty()) return "The import could not be stored in the log: " + notStored + ". Nothing was imported.";
    if (open && notStored.empty()) return failure + " What was imported before it stays in the log.";
    return failure + " Nothing was imported.";
}

// The window repaints while an import runs, so a click could reach any command: none may start work
// inside the import. Every other window and this one's buttons wait, the grids are let go (they would
// follow every stored row), and the stored rows are not re-read one by one.
std::shared_ptr<void> Timpdb::holdOtherWork() {
    auto hold = std::make_shared<plat::CommandHold>(std::vector<QWidget*>{this},
                                                    std::vector<QWidget*>{Panel1, srchbtn});
    dm->memsrc.setDataSet(nullptr);
    dm->chksrc.setDataSet(nullptr);
    dm->beginBatch();
    // The commands come back last, once the log is whole again.
    return std::shared_ptr<void>(nullptr, [hold](void*) {
        dm->memsrc.setDataSet(&dm->members);
        dm->chksrc.setDataSet(&dm->checkins);
        plat::Guard([] { dm->endBatch(); });
    });
}

// Answers whether the folder holds the database to import, unpacking the archive when there is one.
// With an archive only its own database is imported: one left by an earlier import is removed
// first, and an archive without one is refused and kept. The archive is unpacked into a folder of
// its own, so that nothing else it holds lands among the user's files.
bool Timpdb::unpack(const std::string& folder) {
    std::error_code ec;
    const std::string zip = folder + ExportZipName, db = folder + ExportDbName;
    if (!fs::exists(zip, ec)) return fs::is_regular_file(db, ec);
    fs::remove(db, ec);
    if (ec) throw plat::Error("Cannot remove the earlier " + db + ": " + ec.message() + ". Nothing was imported.");
    const fs::path unpacked = folder + ".CVimport";
    fs::remove_all(unpacked, ec);
    const auto dropUnpacked = qScopeGuard([&] { fs::remove_all(unpacked, ec); });
    try {
        fs::create_directory(unpacked);
        UnzipAll(unpacked.string(), zip, false);
    } catch (const std::exception& e) {
        throw plat::Error("Cannot unpack " + zip + ": " + e.what() + ". Nothing was imported.");
    }
    if (!fs::is_regular_file(unpacked / ExportDbName, ec))
        throw plat::Error(zip + " holds no " + ExportDbName + " at its top level. Nothing was imported; the archive "
                          "is kept.");
    fs::rename(unpacked / ExportDbName, db, ec);
    if (ec) throw plat::Error("Cannot write " + db + ": " + ec.message() + ". Nothing was imported.");
    fs::remove(zip, ec);
    return true;
}

// Connects and reads every table of the archive once before anything is written, so that a file
// that is not a log export changes nothing.
void Timpdb::openSource(const std::string& file) {
    try {
        impdb.database = file;
        impdb.connect();
        for (const Phase& phase : Phases()) openPhase(phase);
        imp.close();
    } catch (const plat::Error& e) {
        closeSource();
        throw plat::Error("Cannot import " + file + ": " + e.what() + ". Nothing was imported.");
    }
}

void Timpdb::openPhase(const Phase& phase) {
    imp.close();
    imp.sql = std::string("SELECT * FROM \"") + phase.source + "\"";
    imp.open();
    for (const Column& c : phase.columns)
        if (!imp.findField(c.name))
            throw plat::Error(std::string("the table ") + phase.source + " has no column " + c.name);
}

void Timpdb::mergeAll() {
    const auto& phases = Phases();
    // One transaction: a commit per row would make a large log slow to merge.
    dm->ndb.setAutoCommit(false);
    mergeTable(phases[0], dm->members, memlbl, mcnt);
    mergeTable(phases[1], dm->nets, netlbl, ncnt);
    mergeTable(phases[2], dm->sess, seslbl, scnt);
    chk = std::make_unique<plat::Table>(dm->ndb, "chk", "checkin");
    for (const auto& f : dm->checkins.fields()) chk->addField(f->fieldName(), f->kind(), f->size(), f->required());
    // Years of nets are far more check-ins than one import: the table is never read whole.
    chk->setLarge(true);
    chk->open();
    mergeTable(phases[3], *chk, chklbl, ccnt);
}

// One table's merge, its fields looked up once: the rows of a large archive are many. Stored rows are
// found by their rowid, looked up by key once for the archive's keys only: the log may be far larger.
struct Timpdb::Merge {
    struct Pair {
        Copy copy;
        plat::Field* from;
        plat::Field* to;
    };
    Merge(const Phase& phase, plat::Query& source, plat::Table& into) : target(into) {
        const auto pair = [&](Copy copy, const char* column) {
            return Pair{copy, &source.fieldByName(column), &into.fieldByName(column)};
        };
        for (const std::string& k : phase.key) key.push_back(pair(Copy::Text, k.c_str()));
        for (const Column& c : phase.columns) columns.push_back(pair(c.copy, c.name));
        if (phase.newerBy) newerBy = pair(Copy::Time, phase.newerBy);
        if (phase.serviceType && source.findField(phase.serviceType))
            serviceType = pair(Copy::Text, phase.serviceType);
        findStored(phase, source.connection());
    }

    // By the text as it will be stored: a text the column cuts or cleans is stored so.
    std::string archiveKey(const std::vector<std::string>& texts) const {
        std::vector<std::string> parts;
        for (std::size_t i = 0; i < key.size(); ++i) parts.push_back(StoredText(*key[i].to, texts[i]));
        return KeyText(parts);
    }

    // The rowid of the first stored row, in the table's order, of each key the archive holds.
    void findStored(const Phase& phase, plat::Connection& archive) {
        std::string names;
        for (const std::string& k : phase.key) names += (names.empty() ? "" : ", ") + plat::QuoteName(k);
        plat::Query keys(archive, "impkeys");
        keys.sql = "SELECT " + names + " FROM " + plat::QuoteName(phase.source);
        for (keys.open(); !keys.eof(); keys.next()) stored.try_emplace(archiveKey(texts(keys, 0)), 0);
        plat::Query log(target.connection(), "storedkeys");
        log.sql = "SELECT rowid, " + names + " FROM " + plat::QuoteName(target.tableName()) + " ORDER BY " +
                  phase.storedOrder + ", rowid";
        for (log.open(); !log.eof(); log.next()) {
            const auto at = stored.find(KeyText(texts(log, 1)));
            if (at != stored.end() && at->second == 0) at->second = log.fields().front()->asInt64();
        }
    }

    // The texts of a query's current row from column `from` on.
    static std::vector<std::string> texts(const plat::Query& q, std::size_t from) {
        std::vector<std::string> values;
        for (std::size_t i = from; i < q.fields().size(); ++i) values.push_back(q.fields()[i]->asString());
        return values;
    }

    void row() {
        std::vector<std::string> archived;
        for (const Pair& k : key) archived.push_back(k.from->asString());
        const std::string wanted = archiveKey(archived);
        const auto at = stored.find(wanted);
        const bool exists = at != stored.end() && at->second != 0 && target.locateRow(at->second);
        if (exists && newerBy && !Later(*newerBy->from, *newerBy->to)) return;
        exists ? target.edit() : target.append();
        for (const Pair& c : columns) CopyValue(c.copy, *c.to, *c.from);
        // New rows would otherwise belong to no service and be missing from its lists.
        if (!exists && serviceType) CopyValue(Copy::Text, *serviceType->to, *serviceType->from);
        // The row rules may change the key's case: the row is found by what was stored.
        if (!target.post() || exists) return;
        std::vector<std::string> parts;
        for (const Pair& k : key) parts.push_back(k.to->asString());
        const std::string got = KeyText(parts);
        std::int64_t& rowid = got == wanted && at != stored.end() ? at->second : stored[got];
        if (rowid == 0) rowid = target.rowId();
    }

    plat::Table& target;
    std::vector<Pair> key, columns;
    std::optional<Pair> newerBy, serviceType;
    std::unordered_map<std::string, std::int64_t> stored;  // rowid by key; 0: not stored yet
};

void Timpdb::mergeTable(const Phase& phase, plat::Table& target, QLabel* progress, QLabel* count) {
    progress->show();
    openPhase(phase);
    imp.first();
    Merge merge(phase, imp, target);
    int rows = 0;
    plat::ProcessMessages();
    try {
        for (; !imp.eof(); imp.next()) {
            merge.row();
            // The window shows the progress and the clock runs on.
            if (++rows % RowsBetweenRepaints == 0) {
                count->setText(toQ(IntToText(rows)));
                plat::ProcessMessages();
            }
        }
    } catch (const std::exception& e) {
        target.cancel();
        throw plat::Error(std::string("The import stopped at row ") + IntToText(rows + 1) + " of the table " +
                          phase.source + ": " + e.what() + ".");
    }
    count->setText(toQ(IntToText(rows)));
}

void Timpdb::closeSource() {
    imp.close();
    chk.reset();
    impdb.disconnect();
}
