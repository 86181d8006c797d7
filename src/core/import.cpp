#include "core/import.h"

#include <QScopeGuard>
#include <QStyle>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

#include "core/data.h"
#include "core/exportdb.h"
#include "core/globals.h"
#include "core/utils.h"
#include "core/warning.h"
#include "platform/errors.h"
#include "platform/flagtext.h"
#include "platform/qtext.h"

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

void WriteImpDat(const std::string& line) {
    std::ofstream out(ImpDatPath(), std::ios::binary | std::ios::trunc);
    if (!out) throw plat::IoError(ImpDatPath(), errno);
    out << line << '\n';
    out.close();
    if (!out) throw plat::IoError(ImpDatPath(), errno);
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

void CopyValue(Copy copy, plat::Field& to, const plat::Field& from) {
    if (copy == Copy::Flag) return to.setAsString(plat::FlagTextIsTrue(from.asString()) ? "T" : "F");
    if (copy == Copy::Truth) return to.setAsBoolean(from.asBoolean());
    if (from.isNull()) return to.clear();
    if (copy == Copy::Text) return SetText(to, from.asString());
    const auto time = from.asDateTime();
    time ? to.setAsDateTime(*time) : to.clear();
}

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
    std::vector<Column> columns;    // written in this order
    const char* newerBy;            // a found row is overwritten only when this time is later; null: always
    const char* serviceType;        // copied into new rows when the archive has the column; null: none
};

const std::vector<Timpdb::Phase>& Timpdb::Phases() {
    using C = Copy;
    static const std::vector<Phase> phases = {
        {"Members", {"callsign", "Name"},
         {{"callsign", C::Text}, {"Name", C::Text}, {"location", C::Text}, {"current", C::Flag},
          {"handle", C::Text}, {"phone", C::Text}, {"arrl", C::Flag}},
         nullptr, "Type"},
        {"Nets", {"Name"},
         {{"name", C::Text}, {"purp", C::Text}, {"Sced", C::Text}, {"script", C::Text},
          {"controller", C::Text}, {"servtyp", C::Text}},
         nullptr, nullptr},
        {"sessions", {"netname", "session"},
         {{"netname", C::Text}, {"date", C::Text}, {"stime", C::Text}, {"etime", C::Text},
          {"control", C::Text}, {"session", C::Text}, {"mod", C::Time}, {"servtyp", C::Text}},
         "mod", nullptr},
        {"checkin", {"callsign", "name", "session"},
         {{"name", C::Text}, {"date", C::Text}, {"location", C::Text}, {"member", C::Truth},
          {"callsign", C::Text}, {"session", C::Text}, {"seq", C::Time}, {"chkonly", C::Truth},
          {"traffic", C::Truth}},
         "seq", "type"},
    };
    return phases;
}

Timpdb::Timpdb() : Form("Import DB", 600, 300) {
    auto label = [this](const char* text, int x, int y, bool bold) {
        auto* l = new QLabel(text, this);
        l->move(x, y);
        if (bold) plat::SetBold(l);
        return l;
    };
    Label1 = label("DB to import", 16, 16, true);
    dbtxt = new QLineEdit(this);
    dbtxt->setGeometry(16, 44, 500, 33);
    srchbtn = new plat::StyledButton("", plat::Picture::None, this);
    srchbtn->setIcon(style()->standardIcon(QStyle::SP_DirIcon));
    srchbtn->setGeometry(528, 44, 56, 33);
    dir.Title = "Folder of the database to import";

    Label2 = label("People", 16, 96, true);
    Label3 = label("Nets", 16, 124, true);
    Label4 = label("Sessions", 16, 152, true);
    Label5 = label("Checkins", 16, 180, true);
    mcnt = label("0", 120, 96, false);
    ncnt = label("0", 120, 124, false);
    scnt = label("0", 120, 152, false);
    ccnt = label("0", 120, 180, false);
    memlbl = label("Importing from Members table", 220, 96, true);
    netlbl = label("Importing from Nets table", 220, 124, true);
    seslbl = label("Importing from Sessions table", 220, 152, true);
    chklbl = label("Importing from Checkins table", 220, 180, true);
    for (QLabel* l : {memlbl, netlbl, seslbl, chklbl}) {
        l->setFixedWidth(360);
        plat::SetBackground(l, Qt::yellow);
    }
    hideProgress();

    Panel1 = new QWidget(this);
    Panel1->setGeometry(0, 236, 600, 64);
    startbtn = new plat::StyledButton("Start Import", plat::Picture::Check, Panel1);
    startbtn->setGeometry(140, 14, 180, 33);
    closebtn = new plat::StyledButton("Close", plat::Picture::Cross, Panel1);
    closebtn->setGeometry(360, 14, 120, 33);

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
    const std::string folder = AsFolder(fromQ(dbtxt->text()));
    if (!unpack(folder)) {
        warnfrm->msglbl->setText(toQ("No import file was found in " + folder + ". No " + ExportZipName + " or " +
                                     ExportDbName + " file was found."));
        warnfrm->ShowModal();
        Close();
        return;
    }
    openSource(folder + ExportDbName);
    // A click let through while the progress repaints must not start an import inside this one.
    Panel1->setEnabled(false);
    srchbtn->setEnabled(false);
    const auto enable = qScopeGuard([this] {
        Panel1->setEnabled(true);
        srchbtn->setEnabled(true);
    });
    std::string failure;
    try {
        mergeAll();
    } catch (const std::exception& e) {
        failure = e.what();
    }
    // The log is reopened either way, so that every table shows what was stored.
    closeSource();
    dm->ndb.setAutoCommit(true);
    dm->closedb();
    dm->opendb();
    if (!failure.empty()) throw plat::Error(failure);
    plat::ProcessMessages();
}

// Answers whether the folder holds the database to import, unpacking the archive when there is one.
// An archive that fails to unpack is reported: an older database beside it is not what was sent.
bool Timpdb::unpack(const std::string& folder) {
    std::error_code ec;
    if (fs::exists(folder + ExportZipName, ec)) {
        try {
            UnzipAll(folder, ExportZipName, true);
        } catch (const plat::Error& e) {
            throw plat::Error("Cannot unpack " + folder + ExportZipName + ": " + e.what() +
                              ". Nothing was imported.");
        }
    }
    return fs::is_regular_file(folder + ExportDbName, ec);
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
    chk->open();
    mergeTable(phases[3], *chk, chklbl, ccnt);
}

void Timpdb::mergeTable(const Phase& phase, plat::Table& target, QLabel* progress, QLabel* count) {
    progress->show();
    openPhase(phase);
    imp.first();
    int rows = 0;
    plat::ProcessMessages();
    try {
        for (; !imp.eof(); imp.next(), ++rows) mergeRow(phase, target);
    } catch (const std::exception& e) {
        target.cancel();
        throw plat::Error(std::string("The import stopped at row ") + IntToText(rows + 1) + " of the table " +
                          phase.source + ": " + e.what() + ". What was imported before it stays in the log.");
    }
    count->setText(toQ(IntToText(rows)));
}

void Timpdb::mergeRow(const Phase& phase, plat::Table& target) {
    std::vector<std::string> key;
    for (const std::string& k : phase.key) key.push_back(imp.fieldByName(k).asString());
    const bool found = target.locate(phase.key, key, {.caseInsensitive = true});
    if (found && phase.newerBy && !Later(imp.fieldByName(phase.newerBy), target.fieldByName(phase.newerBy)))
        return;
    found ? target.edit() : target.append();
    for (const Column& c : phase.columns) CopyValue(c.copy, target.fieldByName(c.name), imp.fieldByName(c.name));
    // New rows would otherwise belong to no service and be missing from its lists.
    if (!found && phase.serviceType)
        if (const plat::Field* type = imp.findField(phase.serviceType))
            CopyValue(Copy::Text, target.fieldByName(phase.serviceType), *type);
    target.post();
}

void Timpdb::closeSource() {
    imp.close();
    chk.reset();
    impdb.disconnect();
}
