/*
 * Builds the main window: a menu bar above two tabs, one for check-ins and one for people, with
 * grids and edits bound to the data module's sources. The constructor lays out the plain widgets
 * and menus, and CreateDataControls adds the database-bound ones afterwards; it needs both the
 * widgets the constructor made and dm. FormShow loads the configuration, stops the program if no
 * configuration is accepted, and otherwise calls Prepare to reset the session buttons and fill the
 * quick list and printer box. newbtnClick stores a new session's id in cursession and sets
 * sessactive. endbtnClick, FormClose and ShowRunningSession use that id to find the session row
 * again.
 */
#include "core/main.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QSignalBlocker>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <filesystem>
#include <system_error>
#include <vector>

#include "base/choice.h"
#include "base/globals.h"
#include "base/utils.h"
#include "controls/qclock.h"
#include "core/config.h"
#include "core/data.h"
#include "core/netsel.h"
#include "core/warning.h"
#include "fcc/fcc.h"
#include "platform/colours.h"
#include "platform/dbcontrols.h"
#include "platform/dbgrid.h"
#include "platform/errors.h"
#include "platform/lockfile.h"
#include "platform/messages.h"
#include "platform/printer.h"
#include "platform/qtext.h"
#include "platform/quickbox.h"
#include "platform/styledbutton.h"
#include "platform/textlimit.h"
#include "platform/widgets.h"

Tmainfrm* mainfrm = nullptr;
const char* const HelpFile = "corvanehelp.chm";

// FormCreate reads only the first entry; "NEW" in any letter case resets the data files.
QStringList commandLine;

namespace {

// Client area in pixels; the window's fixed height adds the menu bar's height to ClientHeight.
constexpr int ClientWidth = 1470, ClientHeight = 865;
const QColor WindowColour(186, 181, 160);
const QColor CheckInsColour(232, 245, 137);
const QColor PeopleColour(255, 226, 151);
const QColor FixedCells(180, 169, 135);

// Titles, row indicator, grid lines, cream cells; the fixed cells in their own colour.
void SetGridLook(plat::DBGrid* grid) {
    grid->setShowTitles(true);
    grid->setShowIndicator(true);
    grid->setShowGrid(true);
    grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    plat::SetBase(grid, plat::colour::Cream);
    // Each header gets the colour both as background and as the palette's Button role, so it shows
    // whichever of the two the header paints with.
    for (QHeaderView* header : {grid->horizontalHeader(), grid->verticalHeader()}) {
        plat::SetBackground(header, FixedCells);
        QPalette p = header->palette();
        p.setColor(QPalette::Button, FixedCells);
        header->setPalette(p);
    }
}

// Gives the grid a popup menu on right click, shown where the mouse was.
void PopupOn(plat::DBGrid* grid, QMenu* menu) {
    grid->setContextMenuPolicy(Qt::CustomContextMenu);
    // For a scroll area such as a grid, the requested position is relative to the viewport, so it
    // is mapped from the viewport to screen coordinates.
    QObject::connect(grid, &QWidget::customContextMenuRequested, menu,
                     [grid, menu](const QPoint& at) { menu->popup(grid->viewport()->mapToGlobal(at)); });
}

// A number below ten with a "0" in front.
std::string TwoDigits(int n) { return (n < 10 ? "0" : "") + IntToText(n); }

}  // namespace

Tmainfrm::Tmainfrm() : Form("", ClientWidth, ClientHeight) {
    plat::SetBackground(this, WindowColour);
    // The pixel layout was made for Arial-like widths; wider default faces make labels overlap.
    QFont f("Arial");
    // A pixel size rather than a point size keeps the text height in step with the fixed pixel
    // positions of every widget.
    f.setPixelSize(19);
    setFont(f);

    auto* layout = new QVBoxLayout(this);
    // No margins or spacing, so the menu bar and tabs fill the whole window.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    mainmnu = new QMenuBar(this);
    // setMenuBar places the bar above the layout's contents, not as one of its rows.
    layout->setMenuBar(mainmnu);
    pages = new QTabWidget(this);
    layout->addWidget(pages);
    pages->tabBar()->setToolTip("Click to select");
    plat::SetTextColour(pages->tabBar(), Qt::blue);
    chktab = new QWidget;
    plat::SetBackground(chktab, CheckInsColour);
    plat::SetTextColour(chktab, Qt::black);
    pages->addTab(chktab, "Check Ins");
    peeptab = new QWidget;
    plat::SetBackground(peeptab, PeopleColour);
    pages->addTab(peeptab, "People");
    // Tab changes are handled by pagesChange.
    plat::Connect(pages, &QTabWidget::currentChanged, this, [this] { pagesChange(); });

    // The tab widgets exist before these run, since the pages parent their widgets to chktab and
    // peeptab; the popup menus made here are attached to the grids only in CreateDataControls.
    buildMenus();
    buildCheckInsPage();
    buildPeoplePage();
    // The menu bar lies above the 1470 x 865 client area, as a window's menu does.
    setFixedSize(ClientWidth, ClientHeight + mainmnu->sizeHint().height());
}

void Tmainfrm::buildMenus() {
    mainitem = mainmnu->addMenu("Main");
    histmnu = mainitem->addAction("History");
    mainitem->addSeparator();
    prnmnu = mainitem->addAction("Printer Setup");
    mainitem->addSeparator();
    mnuquit = mainitem->addAction("Quit");

    configitem = mainmnu->addMenu("Config");
    cfgmnu = configitem->addAction("Organization");
    maintmnu = configitem->addAction("Net Maint");
    cleanmnu = configitem->addAction("Cleanup Database");
    expmnu = configitem->addAction("Export Database");
    // A submenu: MenuItem7 opens the import of another Corvane log, MenuItem8 the FCC import.
    impmnu = configitem->addMenu("Import Database");
    MenuItem7 = impmnu->addAction("Corvane DB");
    MenuItem8 = impmnu->addAction("FCC DB");

    helpitem = mainmnu->addMenu("Help");
    helpmnu = helpitem->addAction("Help");
    aboutmnu = helpitem->addAction("About");
    plat::MenuBarOnF10(mainmnu);

    // Popup for the check-in grid.
    chkmnu = new QMenu(this);
    MenuItem3 = chkmnu->addAction("Quick Add");
    delchkmnu = chkmnu->addAction("Delete Selected Entry");
    chkmnu->addSeparator();
    newsesmnu = chkmnu->addAction("New Session");
    showscriptmnu = chkmnu->addAction("Show Script");
    endsesmnu = chkmnu->addAction("End Session");
    chkmnu->addSeparator();
    chkmnu->addSeparator();
    MenuItem9 = chkmnu->addAction("FCC Lookup");
    MenuItem1 = chkmnu->addAction("History");
    sessmnu = chkmnu->addAction("Net Maint.");
    chkmnu->addSeparator();
    quitmnu = chkmnu->addAction("Quit");

    // Popup for the People grid.
    peepsmnu = new QMenu(this);
    addpeeps = peepsmnu->addAction("Add People");
    edpeeps = peepsmnu->addAction("Edit entry");
    delpeeps = peepsmnu->addAction("Delete Entries");
    peepsmnu->addSeparator();
    srcpeeps = peepsmnu->addAction("FCC Search");
    peepsmnu->addSeparator();
    printpeeps = peepsmnu->addAction("Print Member List");

    // Each action paired with the member function it runs; both popups and the menu bar are wired
    // from this one table.
    const std::pair<QAction*, void (Tmainfrm::*)()> handlers[] = {
        {histmnu, &Tmainfrm::histmnuClick},         {prnmnu, &Tmainfrm::prnmnuClick},
        {mnuquit, &Tmainfrm::mnuquitClick},         {cfgmnu, &Tmainfrm::cfgmnuClick},
        {maintmnu, &Tmainfrm::maintmnuClick},       {cleanmnu, &Tmainfrm::cleanmnuClick},
        {expmnu, &Tmainfrm::expmnuClick},           {MenuItem7, &Tmainfrm::impmnuClick},
        {MenuItem8, &Tmainfrm::MenuItem8Click},     {aboutmnu, &Tmainfrm::aboutmnuClick},
        {MenuItem3, &Tmainfrm::MenuItem3Click},     {delchkmnu, &Tmainfrm::delchkmnuClick},
        {newsesmnu, &Tmainfrm::newsesmnuClick},     {showscriptmnu, &Tmainfrm::showscriptmnuClick},
        {endsesmnu, &Tmainfrm::endsesmnuClick},     {MenuItem9, &Tmainfrm::MenuItem9Click},
        {MenuItem1, &Tmainfrm::MenuItem1Click},     {sessmnu, &Tmainfrm::sessmnuClick},
        {quitmnu, &Tmainfrm::quitmnuClick},         {addpeeps, &Tmainfrm::addpeepsClick},
        {edpeeps, &Tmainfrm::edpeepsClick},         {delpeeps, &Tmainfrm::delpeepsClick},
        {srcpeeps, &Tmainfrm::srcpeepsClick},       {printpeeps, &Tmainfrm::printpeepsClick}};
    // The binding is copied into the capture (handler = handler) because structured bindings
    // cannot be captured by a lambda before C++20.
    for (const auto& [action, handler] : handlers)
        plat::Connect(action, &QAction::triggered, this, [this, handler = handler] { (this->*handler)(); });
}

void Tmainfrm::buildCheckInsPage() {
    QWidget* page = chktab;
    // All positions are fixed pixels inside the page, matching the fixed window size.
    Label2 = plat::NewLabel("Date", {8, 7}, page, plat::LabelFont::Bold);
    Label3 = plat::NewLabel("Time", {216, 7}, page, plat::LabelFont::Bold);
    Label4 = plat::NewLabel("Net Name", {392, 7}, page, plat::LabelFont::Bold);
    findbtn = plat::NewButton("", plat::Picture::Magnifier, {1200, 7, 56, 33}, page);
    findbtn->setHint("Find Net Type");
    QClock1 = new TQClock(page);
    QClock1->setGeometry(1271, 9, 153, 29);
    QClock1->SetFontname("Arial");
    QClock1->SetFontsize(18);
    QClock1->SetFontstyle(plat::fsBold);
    QClock1->SetFontcolor(QColor(0, 255, 0));
    QClock1->SetClkFaceColor(Qt::black);
    QClock1->SetSeconds(true);
    QClock1->SetMilitary(false);
    Label6 = plat::NewLabel("Net Control", {8, 52}, page, plat::LabelFont::Bold);
    newbtn = plat::NewButton("New Session", plat::Picture::Plus, {608, 50, 192, 33}, page);
    newbtn->setHint("Starts a new Net session. Allows you to select checkins from the known callsigns box.");
    savebtn = plat::NewButton("Save Changes", plat::Picture::Disk, {832, 50, 184, 33}, page);
    savebtn->setHint("active ony if you have made changes. Use this button if you change the controller, net "
                     "type, etc to save your changes.");
    // Starts disabled; savebtnClick disables it again after posting.
    savebtn->setEnabled(false);
    endbtn = plat::NewButton("End Session", plat::Picture::Stop, {1048, 50, 187, 33}, page);
    endbtn->setHint("This ends the net session and disables single click checkins. It ensures that all "
                    "entries are saved.");
    // Stays disabled until newbtnClick starts a session; LeaveSessionMode disables it again.
    endbtn->setEnabled(false);

    Label9 = plat::NewLabel("# Checkins :", {8, 92}, page, plat::LabelFont::Bold);
    // ShowCheckinCount writes the check-in row count here; widened so larger numbers fit.
    chknum = plat::NewLabel("0", {128, 92}, page, plat::LabelFont::Bold);
    chknum->resize(180, chknum->height());
    Label7 = plat::NewLabel("Type :", {321, 92}, page, plat::LabelFont::Bold);
    SID = plat::NewLabel("Session ID :", {656, 92}, page, plat::LabelFont::Bold);
    Label1 = plat::NewLabel("Known Call Signs", {1240, 80}, page, plat::LabelFont::Bold);

    srcbox = new plat::QuickBox("Quick Search", page);
    srcbox->setGeometry(1176, 112, 277, 39);
    plat::SetBase(srcbox, plat::colour::Cream);
    plat::Connect(srcbox, &plat::QuickBox::clicked, this, [this] { srcboxClick(); });
    // The key is passed by reference so the handler can change or swallow it; the call is wrapped
    // in plat::Guard.
    srcbox->OnKeyPress = [this](int& key) { plat::Guard([&] { srcboxKeyPress(key); }); };

    GroupBox1 = new QGroupBox("Check Ins", page);
    GroupBox1->setGeometry(0, 120, 1169, 654);
    plat::SetBold(GroupBox1);
    // The layout installs itself on GroupBox1; CreateDataControls later adds chkgrid to it through
    // GroupBox1->layout(), so the grid fills the group box.
    new QVBoxLayout(GroupBox1);

    Label5 = new QLabel("Type a callsign or part of a callsign to match, or click the down arrow beside the Quick "
                        "Search box above to see the list. Press the ENTER key to add that checkin to the list "
                        "on the left. Press F1 for help.",
                        page);
    Label5->setGeometry(1184, 552, 267, 217);
    Label5->setWordWrap(true);
    Label5->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    plat::SetBold(Label5);

    prnbox = new QComboBox(page);
    prnbox->setGeometry(56, 776, 429, 39);
    // Editable for typing, but NoInsert keeps typed text from becoming a new list item.
    prnbox->setEditable(true);
    prnbox->setInsertPolicy(QComboBox::NoInsert);
    plat::SetBase(prnbox, plat::colour::Cream);
    // editTextChanged fires both on typing and on choosing an item.
    plat::Connect(prnbox, &QComboBox::editTextChanged, this, [this] { prnboxChange(); });

    printbtn = plat::NewButton("Print Session", plat::Picture::Printer, {677, 776, 195, 33}, page);
    fccbtn = plat::NewButton("FCC Search", plat::Picture::Magnifier, {946, 776, 182, 33}, page);
    closebtn = plat::NewButton("Close", plat::Picture::Cross, {1288, 776, 123, 33}, page);

    plat::OnClick(findbtn, [this] { findbtnClick(); });
    plat::OnClick(newbtn, [this] { newbtnClick(); });
    plat::OnClick(savebtn, [this] { savebtnClick(); });
    plat::OnClick(endbtn, [this] { endbtnClick(); });
    plat::OnClick(printbtn, [this] { printbtnClick(); });
    plat::OnClick(fccbtn, [this] { fccbtnClick(); });
    plat::OnClick(closebtn, [this] { closebtnClick(); });
}

void Tmainfrm::buildPeoplePage() {
    // The People page holds only this button here; its grid is added in CreateDataControls.
    backbtn = plat::NewButton("Back", plat::Picture::Arrow, {664, 784, 131, 33}, peeptab);
    plat::OnClick(backbtn, [this] { backbtnClick(); });
}

// Makes the widgets bound to the data module's sources. It must run after the constructor, whose
// widgets, menus and page labels it uses, and once dm is set.
void Tmainfrm::CreateDataControls() {
    plat::DataSource* sessrc = &dm->sessrc;
    // Each edit is bound to one column of the session source; show() is needed because children
    // added to an already shown parent stay hidden otherwise.
    auto edit = [this, sessrc](const char* column, const QRect& geometry) {
        auto* e = new plat::DBEdit(sessrc, column, chktab);
        e->setGeometry(geometry);
        plat::SetBase(e, plat::colour::Cream);
        e->show();
        return e;
    };
    datetxt = edit("date", {56, 5, 112, 39});
    timetxt = edit("stime", {275, 7, 80, 39});
    netnametxt = edit("netname", {496, 7, 704, 33});
    // Changing the net name moves the nets table to the matching net.
    netnametxt->OnChange = [this] { netnametxtChange(); };
    controltxt = edit("control", {137, 50, 456, 39});
    // The box holds a call sign or an entry (call sign, "=", name): nothing longer can be found, and a
    // huge paste would only make the lookup and its answer crawl.
    plat::LimitText(srcbox->lineEdit(), dm->memberscallsign->size() + 1 + dm->membersName->size());

    // Read-only bound labels, made the height of the label beside them so their text lines up.
    auto text = [this, sessrc](const char* column, const QRect& geometry) {
        auto* t = new plat::DBText(sessrc, column, chktab);
        t->setGeometry(geometry);
        plat::SetBold(t);
        t->show();
        return t;
    };
    DBText1 = text("servtyp", {384, 92, 260, Label7->height()});
    sesslbl = text("session", {768, 92, 297, SID->height()});

    // Placed in the group box's layout, so it resizes with the box.
    chkgrid = new plat::DBGrid(&dm->chksrc, GroupBox1);
    GroupBox1->layout()->addWidget(chkgrid);
    SetGridLook(chkgrid);
    chkgrid->setColumnsMovable(true);
    chkgrid->setToolTip("click to select");
    chkgrid->setColumns({{"CallSign", "callsign", 150},
                         {"Name", "name", 300},
                         {"Location", "location", 300},
                         {"", "date", 64, false},
                         {"Member", "member", 100, true, true},
                         {"", "session", 64, false},
                         {"ChkOnly", "chkonly", 100, true, true},
                         {"Traffic", "traffic", 80, true, true},
                         {"", "seq", 64, false},
                         {"Type", "type", 100}});
    // Same pattern as the quick box: the handler may change or swallow the key.
    chkgrid->OnKeyPress = [this](int& key) { plat::Guard([&] { chkgridKeyPress(key); }); };
    // Right clicks on the check-in grid open chkmnu.
    PopupOn(chkgrid, chkmnu);
    chkgrid->show();

    // Not in a layout: its size is fixed to fill the People page above the Back button.
    membergrid = new plat::DBGrid(&dm->memsrc, peeptab);
    membergrid->setGeometry(0, 0, 1458, 775);
    SetGridLook(membergrid);
    plat::SetTextColour(membergrid, Qt::black);
    QFont titles = membergrid->horizontalHeader()->font();
    titles.setBold(true);
    membergrid->horizontalHeader()->setFont(titles);
    membergrid->setColumnsMovable(false);
    membergrid->setToolTip("Right mouse nutton shows menu.");
    membergrid->setColumns({{"CallSign", "callsign", 150},
                            {"Name", "Name", 350},
                            {"Location", "location", 300},
                            {"Phone", "phone", 150},
                            {"Handle", "handle", 150},
                            {"Current", "current", 100, true, true},
                            {"", "mod", 64, false},
                            {"ARRL", "arrl", 80, true, true},
                            {"", "id", 64, false},
                            {"Type", "Type", 100}});
    // Right clicks here open peepsmnu.
    membergrid->OnKeyPress = [this](int& key) { plat::Guard([&] { membergridKeyPress(key); }); };
    PopupOn(membergrid, peepsmnu);
    membergrid->show();

    // The edits are made after the buttons; Tab still goes top to bottom, left to right.
    plat::SetTabOrder({pages->tabBar(), datetxt, timetxt, netnametxt, findbtn, controltxt, newbtn, savebtn, endbtn,
                       srcbox, chkgrid, prnbox, printbtn, fccbtn, closebtn});
    // A separate Tab chain for the People page.
    plat::SetTabOrder({membergrid, backbtn});
}

// Runs the reset only when the first command-line argument is "new" in any letter case.
void Tmainfrm::FormCreate() {
    if (!commandLine.isEmpty() && commandLine.first().toUpper() == "NEW") ResetDataFiles();
}

void Tmainfrm::ResetDataFiles() {
    // Deleting with an error_code never throws: a missing or locked file is passed over.
    for (const char* name : {"net.db", "net.cfg", "fcc.db"}) {
        std::error_code ec;
        std::filesystem::remove(datadir + name, ec);
    }
    // Reported even when a file could not be removed, because the error codes are not checked.
    plat::ShowMessage("All files have been reset.");
}

// The order matters: the configuration is loaded before ConfigGate judges it, and Prepare runs
// only when the gate lets the program continue.
void Tmainfrm::FormShow() {
    setCaption(vercaption);
    LoadConfigOrKeepInMemory();
    if (!ConfigGate()) return;
    Prepare();
}

// Puts the window in its no-session state: New enabled, End and Save disabled, sessactive false.
void Tmainfrm::Prepare() {
    srcbox->clearAll();
    newbtn->setEnabled(true);
    endbtn->setEnabled(false);
    savebtn->setEnabled(false);
    sessactive = false;
    // A log that could not be opened was reported once already; its tables stay closed.
    if (dm->sess.active()) {
        dm->members.first();
        dm->sess.first();
        // The quick list follows the service type of the current session row, which is the first
        // one after sess.first().
        FillQuickList();
        dm->checkins.first();
    }
    FillPrinterBox();
    pages->setCurrentWidget(chktab);
    ShowCheckinCount();
    ReturnToQuickSearch();
}

// The first printer is current after every start, whatever the configuration names.
void Tmainfrm::FillPrinterBox() {
    // Blocks prnbox signals until the function returns, so clearing and refilling the box does not
    // call prnboxChange.
    const QSignalBlocker quiet(prnbox);
    prnbox->clear();
    for (const std::string& name : plat::Printer().Printers()) prnbox->addItem(plat::toQ(name));
    try {
        prnbox->setCurrentIndex(0);
        plat::Printer().SetPrinterIndex(0);
    } catch (const std::exception&) {
        // No printer installed: the box stays empty.
    }
}

// The shown session stays, so that one chosen in the history can be read or printed while a net
// runs: check-ins find the running session themselves.
void Tmainfrm::FormActivate() {
    ReturnToQuickSearch();
    LocateShownNet();
}

// A tick or cell changed in the check-in grid is stored too: the program ends after this.
void Tmainfrm::FormClose(bool& allow) {
    (void)allow;
    // A pending check-in is settled before the session end is stored; the allow flag is never
    // changed, so closing is never refused.
    SettlePendingCheckin();
    if (sessactive) endbtnClick();
}

void Tmainfrm::ReturnToQuickSearch() {
    if (pages->currentWidget() == chktab) srcbox->setFocus();
    srcbox->selectAllText();
}

void Tmainfrm::newbtnClick() {
    netselfrm->ShowModal();
    // Any dialog result but 1 leaves everything unchanged.
    if (dlgresult != 1) return;
    std::string servtyp = dm->netsservtyp->asString();
    // A net without a service type asks for one: the first choice gives "GMRS", any other "HAM".
    if (servtyp.empty()) {
        choosefrm->ShowModal();
        servtyp = choosefrm->grp->itemIndex() == 0 ? "GMRS" : "HAM";
    }
    // A pending check-in is settled before the new session begins, so it stays under the old one.
    SettlePendingCheckin();
    const std::string id = NewSessionId();
    // A session that cannot be stored whole is taken back: no check-in may be logged under its id.
    dm->AllOrNothing([&] {
        dm->sess.insert();
        const plat::DateTime now = plat::Now();
        dm->sesscontrol->setAsString(selcontroller);
        dm->sessnetname->setAsString(selnetname);
        dm->sesssession->setAsString(id);
        // The date is month/day/year with both padded: month 3 and day 7 give "03/07/" followed by
        // the year.
        dm->sessdate->setAsString(TwoDigits(now.month) + "/" + TwoDigits(now.day) + "/" + IntToText(now.year));
        // The hour is not padded but the minute is: 9 and 5 give "9:05", 14 and 30 give "14:30".
        dm->sessstime->setAsString(IntToText(now.hour) + ":" + TwoDigits(now.minute));
        dm->sessmod->setAsDateTime(now);
        dm->sessservtyp->setAsString(servtyp);
        dm->sess.post();
    });
    // LocateStartedSession looks for this id later; it is also the only session endbtnClick
    // closes.
    cursession = id;
    newbtn->setEnabled(false);
    endbtn->setEnabled(true);
    sessactive = true;
    ShowRunningSession();
    // The quick list is rebuilt for the new session's service.
    gmrsmode = servtyp == "GMRS";
    RefillQuickList();
    ReturnToQuickSearch();
}

// Only the session started in this run gets the end time; when its row is gone nothing is stored.
void Tmainfrm::endbtnClick() {
    // Moves the session table to the started session before editing it.
    if (LocateStartedSession()) {
        const plat::DateTime now = plat::Now();
        dm->sess.edit();
        dm->sessetime->setAsString(IntToText(now.hour) + ":" + IntToText(now.minute));
        dm->sess.post();
    }
    // The session table then goes back to its first row.
    LeaveSessionMode();
    dm->sess.first();
    ReturnToQuickSearch();
}

// Returns whether the running session is the current row; when its row cannot be found the window
// leaves session mode and returns false.
bool Tmainfrm::ShowRunningSession() {
    if (!sessactive) return false;
    if (LocateStartedSession()) return true;
    LeaveSessionMode();
    return false;
}

// False when no session was started in this run or the table is closed. When not inserting and the
// current row already has the id it returns at once; otherwise it searches by the session column,
// which moves the cursor.
bool Tmainfrm::LocateStartedSession() {
    if (cursession.empty() || !dm->sess.active()) return false;
    if (dm->sess.state() != plat::DsState::Insert && dm->sesssession->asString() == cursession) return true;
    return dm->sess.locate({"session"}, {cursession});
}

// checkins.cancel discards a check-in still being edited.
void Tmainfrm::LeaveSessionMode() {
    newbtn->setEnabled(true);
    endbtn->setEnabled(false);
    dm->checkins.cancel();
    sessactive = false;
}

// Posts a session being inserted, with the controller's name proper-cased and the change time
// stamped, or one being edited, as it is; in any other state nothing is stored.
void Tmainfrm::savebtnClick() {
    switch (dm->sess.state()) {
        case plat::DsState::Insert:
            dm->sesscontrol->setAsString(ProperCase(dm->sesscontrol->asString()));
            dm->sessmod->setAsDateTime(plat::Now());
            dm->sess.post();
            savebtn->setEnabled(false);
            break;
        case plat::DsState::Edit:
            dm->sess.post();
            savebtn->setEnabled(false);
            break;
        default:
            break;
    }
    ReturnToQuickSearch();
}

void Tmainfrm::srcboxClick() {
    srcbox->setFocus();
    srcbox->selectAllText();
}

// Only while the window shows, so changes made while the data is loaded do not move the nets
// table.
void Tmainfrm::netnametxtChange() {
    if (showing()) LocateShownNet();
}

// Skipped while the log tables are closed (the data module failed to open them): this runs at every
// activation, and an error report would reactivate the window and report again.
void Tmainfrm::LocateShownNet() {
    if (!dm->nets.active() || !dm->sess.active()) return;
    // Finds the net named by the session, ignoring letter case.
    dm->nets.locate({"name"}, {dm->sessnetname->asString()}, {.caseInsensitive = true});
}

// Clears the quick box first so entries of the former service do not remain.
void Tmainfrm::RefillQuickList() {
    srcbox->clearAll();
    FillQuickList();
}

void Tmainfrm::FillQuickList() {
    // gmrsmode is taken from the service type of the current session row.
    gmrsmode = dm->sessservtyp->asString() == "GMRS";
    AddQuickEntries(ServiceWord());
}

// A read of its own: walking members would scroll the People grid at every row.
void Tmainfrm::AddQuickEntries(const std::string& type) {
    // With the members table closed the list stays empty.
    if (!dm->members.active()) return;
    plat::Query read(dm->ndb, "quicklist");
    read.sql = "SELECT callsign, Name, Type FROM members";
    read.open();
    std::vector<std::string> entries;
    // Rows are filtered in code, not in the SQL; a row ("AB1CD", "Ann", "HAM") read for type "HAM"
    // gives the entry "AB1CD=Ann".
    for (read.first(); !read.eof(); read.next())
        if (read.fieldByName("Type").asString() == type)
            entries.push_back(read.fieldByName("callsign").asString() + "=" + read.fieldByName("Name").asString());
    // All entries are added in one call.
    srcbox->addEntries(entries);
}

void Tmainfrm::ShowCheckinCount() { chknum->setText(plat::toQ(IntToText(dm->checkins.recordCount()))); }

// A configuration that cannot be stored (a full disk, a read-only folder) still serves this run.
void Tmainfrm::LoadConfigOrKeepInMemory() {
    // Only IoError is handled here; other exceptions pass on to the caller.
    try {
        LoadConfig();
    } catch (const plat::IoError& e) {
        // With the file not stored, the mode comes from the configuration in memory: defmode 0
        // selects GMRS.
        gmrsmode = cfg.defmode == 0;
        // The folders are made before the file is written: a folder that fails is the cause to name.
        const std::string cause = e.path() == datadir + "net.cfg"
                                      ? "Corvane cannot store its configuration in net.cfg."
                                      : "Corvane cannot make this folder of its configuration (Config > "
                                        "Organization), so it does not store the configuration in net.cfg either.";
        // The message names the failing path, then the cause and what the program does next.
        plat::ReportError(std::string(e.what()) + "\n\n" + cause +
                          " It goes on with the configuration in memory; changes to it last until Corvane closes.");
    }
}

// Returns true when the configuration dialog was accepted. Without nodbdir no dialog is shown, and
// dlgresult keeps the value set before the call. Otherwise it warns and exits with code 5.
bool Tmainfrm::ConfigGate() {
    if (nodbdir) cfgfrm->ShowModal();
    if (dlgresult == 1) return true;
    warnfrm->msglbl->setText("Without a configuaration file Corvane cannot continue.");
    warnfrm->ShowModal();
    plat::ExitProgram(5);
    return false;
}

namespace {
// The lock file sits in the data folder itself.
std::string DataFolderLock() { return datadir + "corvane.lock"; }
}  // namespace

// Returns null only when another Corvane holds the lock. When locking is impossible it still
// returns the lock object, and the program runs without a lock.
std::unique_ptr<plat::LockFile> LockDataFolder() {
    bool folderMade = true;
    try {
        MakeDataFolder();
    } catch (const plat::IoError&) {
        folderMade = false;  // the data module reports the folder when it cannot make it either
    }
    auto lock = std::make_unique<plat::LockFile>(DataFolderLock());
    const auto result = lock->tryLock();
    // The caller tells this case apart by the null result and can report it with DataFolderInUse.
    if (result == plat::LockFile::Result::HeldByOther) return nullptr;
    // Reported only when the folder was made, so a missing folder is not reported twice.
    if (result == plat::LockFile::Result::Unavailable && folderMade)
        plat::ReportError("Corvane cannot lock its data folder " + datadir + ": " + lock->failure() + ": \"" +
                          DataFolderLock() +
                          "\". It goes on without the lock, so nothing stops a second Corvane from working on the "
                          "same log at the same time: start only one. Remove what stands at that name to have the "
                          "lock again.");
    return lock;
}

// The message shown when LockDataFolder finds the lock held; it names the data folder and the lock
// file.
std::string DataFolderInUse() {
    return "Corvane is already running with the data folder " + datadir + ": another Corvane holds its lock file " +
           DataFolderLock() + ". Use that window, or close it before starting Corvane again.";
}
