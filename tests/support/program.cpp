/*
 * Fixture helpers that run the whole program against a temporary program folder. SetUp writes a
 * complete configuration, copies the template databases into the data folder and fixes the clock.
 * Start and its variants create the forms and show the main window. Seed and StoredRows write and
 * read those database files through connections of their own, and the remaining helpers drive the
 * quick-search box and the net selector dialog. TearDown hides and destroys the forms, then resets
 * the clock, the printer list, gmrsmode and found.
 */
#include "support/program.h"

#include <QApplication>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTest>

#include "app/forms.h"
#include "base/globals.h"
#include "core/data.h"
#include "core/main.h"
#include "core/netsel.h"
#include "platform/dataset.h"
#include "platform/dbgrid.h"
#include "platform/form.h"
#include "platform/printer.h"
#include "platform/qtext.h"
#include "platform/quickbox.h"
#include "platform/styledbutton.h"
#include "support/modal.h"

namespace testsupport {

// Asks the grid's style where it draws a cell's check indicator and returns the centre, so a test
// can click there whatever the style's layout.
QPoint TickBox(plat::DBGrid* grid, int row, int column) {
    QStyleOptionViewItem opt;
    opt.initFrom(grid->viewport());
    opt.rect = grid->visualRect(grid->model()->index(row, column));
    opt.features = QStyleOptionViewItem::HasCheckIndicator;
    return grid->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, grid).center();
}

// Starts from a default TCfgRec so no setting from an earlier test remains. The export and
// download folders sit inside the data folder, which is created before EnsureFoldersAndSaveConfig
// runs.
void WriteCompleteConfig(const ProgramFolders& folders, const std::string& printer) {
    cfg = TCfgRec{};
    cfg.dbdir.set(folders.data());
    cfg.expdir.set(folders.data() + "export/");
    cfg.dldir.set(folders.data() + "download/");
    cfg.prnname.set(printer);
    fs::create_directories(folders.data());
    EnsureFoldersAndSaveConfig();
}

void RunningProgram::SetUp() {
    savedMode_ = gmrsmode;
    WriteCompleteConfig(folders, "Beta");
    // Each test gets fresh copies of the templates, so seeding in one test never shows in another.
    fs::copy_file(TemplateDir() / "net.db1", folders.data() + "net.db");
    fs::copy_file(TemplateDir() / "fcc.db1", folders.data() + "fcc.db");
    // A fixed clock makes stored times predictable; TearDown clears it.
    plat::SetClock(plat::DateTime{2026, 10, 5, 9, 5, 0, 0});
}

void RunningProgram::TearDown() {
    // Every top-level window is hidden first, including dialogs left open by a failed test, and
    // only then are the forms destroyed.
    for (QWidget* w : QApplication::topLevelWidgets()) w->hide();
    DestroyForms();
    plat::ClearExitRequest();
    plat::SetClock(std::nullopt);
    plat::Printer().UseSystemPrinters();
    gmrsmode = savedMode_;
    found = false;
}

void RunningProgram::Seed(const std::string& sql) { ExecSql(folders.data() + "net.db", sql); }
void RunningProgram::SeedLicenses(const std::string& sql) { ExecSql(folders.data() + "fcc.db", sql); }

void RunningProgram::CreateWindows(const std::vector<std::string>& printers) {
    // Prints go to test printers with the given names and are written as out.pdf in the root
    // folder, outside the data folder.
    plat::Printer().UseTestPrinters(printers, (folders.root.path() / "out.pdf").string());
    CreateForms({});
}

void RunningProgram::Start(const std::vector<std::string>& printers) {
    CreateWindows(printers);
    ShowMainWindow();
}

// Keeps whatever printers the platform object already lists, such as a PrintServer's queues.
void RunningProgram::StartOnSystemPrinters() {
    CreateForms({});
    ShowMainWindow();
}

void RunningProgram::ShowMainWindow() {
    mainfrm->Show();
    // One pass of the event loop lets the show take effect before the check.
    QApplication::processEvents();
    ASSERT_TRUE(mainfrm->showing());
}

void RunningProgram::StartOn(const std::string& logRows, const std::string& licensees) {
    cursession = "";
    Seed(logRows);
    SeedLicenses(licensees);
    Start();
}

// Queues the answer before the dialog opens, and the action first checks that the window is the
// net selector. An empty net sets dlgresult to 2. Otherwise the action checks that the net exists
// in dm->nets, stores net and controller, and sets dlgresult to 1.
void RunningProgram::AnswerNetSelector(const std::string& net, const std::string& controller) {
    WhenModal([net, controller](QWidget* w) {
        ASSERT_EQ(w, netselfrm);
        if (net.empty()) {
            dlgresult = 2;
        } else {
            ASSERT_TRUE(dm->nets.locate({"name"}, {net}));
            selnetname = net;
            selcontroller = controller;
            dlgresult = 1;
        }
        netselfrm->Close();
    });
}

// Calls the button handler directly, whereas ClickNewSession sends a real mouse click. Both expect
// the queued action to have run by the time the call returns.
void RunningProgram::NewSession(const std::string& net, const std::string& controller) {
    AnswerNetSelector(net, controller);
    mainfrm->newbtnClick();
    EXPECT_TRUE(ModalActionsDone());
}

void RunningProgram::ClickNewSession(const std::string& net, const std::string& controller) {
    AnswerNetSelector(net, controller);
    QTest::mouseClick(mainfrm->newbtn, Qt::LeftButton);
    EXPECT_TRUE(ModalActionsDone());
}

std::vector<Row> RunningProgram::StoredRows(const std::string& sql) {
    return testsupport::StoredRows(folders.data() + "net.db", sql);
}

// Opens a connection of its own on the file, apart from the program's data module. A null field
// comes back as the text NULL.
std::vector<Row> StoredRows(const fs::path& db, const std::string& sql) {
    plat::Connection c;
    c.database = db.string();
    plat::Query q(c, "stored");
    q.sql = sql;
    q.open();
    std::vector<Row> rows;
    for (; !q.eof(); q.next()) {
        Row& row = rows.emplace_back();
        for (const auto& f : q.fields()) row.push_back(f->isNull() ? "NULL" : f->asString());
    }
    return rows;
}

std::string RunningProgram::Stored(const std::string& sql) {
    std::string out;
    // Joins the first column of each row with "|": rows (a) and (b) give "a|b", and no rows give
    // an empty string.
    for (const Row& row : StoredRows(sql)) out += (out.empty() ? "" : "|") + row.front();
    return out;
}

std::vector<std::string> RunningProgram::QuickEntries() const {
    std::vector<std::string> all;
    for (int i = 0; i < mainfrm->srcbox->count(); ++i) all.push_back(mainfrm->srcbox->entry(i));
    return all;
}

bool RunningProgram::QuickSearchFocused() const { return mainfrm->focusWidget() == mainfrm->srcbox; }

bool RunningProgram::QuickSearchTextSelected() const {
    QLineEdit* e = mainfrm->srcbox->lineEdit();
    // An empty box has nothing selected, whatever selectedText() equals.
    return !e->text().isEmpty() && e->selectedText() == e->text();
}

void RunningProgram::LeaveQuickSearchText(const std::string& text) {
    QLineEdit* e = mainfrm->srcbox->lineEdit();
    e->setText(plat::toQ(text));
    // Leaves the text unselected, a state in which QuickSearchTextSelected returns false.
    e->deselect();
}

// Focus and select-all come first, so the typed text replaces whatever the box held before Return
// is pressed.
void RunningProgram::TypeAndEnter(const char* text) {
    mainfrm->srcbox->setFocus();
    mainfrm->srcbox->lineEdit()->selectAll();
    QTest::keyClicks(mainfrm->srcbox, text);
    QTest::keyClick(mainfrm->srcbox, Qt::Key_Return);
}

}  // namespace testsupport
