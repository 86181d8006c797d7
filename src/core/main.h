#pragma once
// The main window, where sessions are run and check-ins are logged; and the program's start-up.
#include <QStringList>
#include <memory>
#include <string>
#include <vector>

#include "platform/form.h"

class QAction;
class QComboBox;
class QGroupBox;
class QLabel;
class QMenu;
class QMenuBar;
class QTabWidget;
class TQClock;

namespace plat {
class DBEdit;
class DBGrid;
class DBText;
class QuickBox;
class StyledButton;
}  // namespace plat

class Tmainfrm : public plat::Form {
    Q_OBJECT
public:
    Tmainfrm();

    void FormCreate() override;
    void FormShow() override;
    void FormActivate() override;
    void FormClose(bool& allow) override;

    // Deletes net.db, net.cfg and fcc.db from the data folder.
    void ResetDataFiles();

    // Sends the operator back to the quick-search box: focus while the Check Ins page shows, its
    // whole text selected in every case. Nearly every command ends with it.
    void ReturnToQuickSearch();

    // The window is made before the data module; the controls that show its tables are made once
    // it exists.
    void CreateDataControls();

    // Sessions.
    void newbtnClick();
    void newsesmnuClick() { newbtnClick(); }
    void endbtnClick();
    void endsesmnuClick() { endbtnClick(); }
    void savebtnClick();
    // While a session runs the window shows it, whatever moved the shared session row (an import,
    // the history). Answers whether it runs; one whose row is gone leaves session mode.
    bool ShowRunningSession();
    void srcboxClick();
    void netnametxtChange();

    // The quick-search list: gmrsmode from the shown session, then the entries of the members of
    // that service type.
    void FillQuickList();
    // Empties the box, list and text, and fills it again as above.
    void RefillQuickList();
    // Adds "callsign=Name" of every member of service type `type`; the members table does not move.
    void AddQuickEntries(const std::string& type);
    // chknum := the number of check-ins of the shown session.
    void ShowCheckinCount();

    // Check-in commands.
    // Stores a check-in edit pending in the grid, or reports and takes back one that cannot be stored,
    // so that it cannot block the next check-in.
    void SettlePendingCheckin();
    void srcboxKeyPress(int& key);
    void QuickCheckIn();
    void delchkmnuClick();
    void chkgridKeyPress(int& key);

    // Menu commands, the printer choice and the member page.
    void histmnuClick();
    void prnmnuClick();
    void mnuquitClick();
    void cfgmnuClick();
    void maintmnuClick();
    void cleanmnuClick();
    void expmnuClick();
    void impmnuClick();
    void MenuItem8Click();
    void aboutmnuClick();
    void MenuItem3Click();
    void showscriptmnuClick();
    void MenuItem9Click();
    void MenuItem1Click();
    void sessmnuClick();
    void quitmnuClick();
    void addpeepsClick();
    void edpeepsClick();
    void delpeepsClick();
    void srcpeepsClick();
    void findbtnClick();
    void closebtnClick();
    void fccbtnClick();
    void prnboxChange();
    void backbtnClick();
    void membergridKeyPress(int& key);
    void pagesChange();

    // Reports.
    void printbtnClick();
    void printpeepsClick();

    // A session started in this run is running (not yet ended).
    bool sessactive = false;

    QMenuBar* mainmnu;
    QMenu *mainitem, *configitem, *helpitem, *impmnu;
    QAction *histmnu, *prnmnu, *mnuquit;
    QAction *cfgmnu, *maintmnu, *cleanmnu, *expmnu, *MenuItem7, *MenuItem8;
    QAction *helpmnu, *aboutmnu;
    QMenu* chkmnu;
    QAction *MenuItem3, *delchkmnu, *newsesmnu, *showscriptmnu, *endsesmnu, *MenuItem9, *MenuItem1, *sessmnu,
        *quitmnu;
    QMenu* peepsmnu;
    QAction *addpeeps, *edpeeps, *delpeeps, *srcpeeps, *printpeeps;

    QTabWidget* pages;
    QWidget *chktab, *peeptab;

    QLabel *Label2, *Label3, *Label4, *Label6, *Label9, *chknum, *Label7, *SID, *Label1, *Label5;
    plat::DBEdit *datetxt = nullptr, *timetxt = nullptr, *netnametxt = nullptr, *controltxt = nullptr;
    plat::DBText *DBText1 = nullptr, *sesslbl = nullptr;
    plat::StyledButton *findbtn, *newbtn, *savebtn, *endbtn, *printbtn, *fccbtn, *closebtn, *backbtn;
    plat::QuickBox* srcbox;
    QGroupBox* GroupBox1;
    plat::DBGrid *chkgrid = nullptr, *membergrid = nullptr;
    QComboBox* prnbox;
    TQClock* QClock1;

private:
    // The first-run gate: asks for the configuration when it must be completed; answers false when
    // the program must end.
    void LoadConfigOrKeepInMemory();
    bool ConfigGate();
    // Readies the window on the newest session after the gate.
    void Prepare();
    void FillPrinterBox();
    // Puts nets on the net of the shown session, when there is one of that name.
    void LocateShownNet();

    // The two roads of a check-in: a typed call sign looked up in the license table, or a picked entry.
    void LicenseCheckIn(const std::string& mode);
    void EntryCheckIn(const std::string& mode);
    void PaintWithCommandsHeld();

    // Puts the session row on the session started in this run; answers whether that row exists.
    bool LocateStartedSession();
    void LeaveSessionMode();

    void buildMenus();
    void buildCheckInsPage();
    void buildPeoplePage();
};

extern Tmainfrm* mainfrm;

// The help file the windows name; it is not part of the system (F1 shows a note instead).
extern const char* const HelpFile;

// The program's command line without its name; "NEW" as the first word resets the data files.
extern QStringList commandLine;

namespace plat {
class LockFile;
}
// Claims the data folder for this run, so that a second program cannot overwrite its edits. Answers
// null when another running program holds it; a lock file no running program holds is taken over
// whatever it holds, and a folder where no lock can be made is used unlocked, which is reported.
std::unique_ptr<plat::LockFile> LockDataFolder();
// What a second program says before it ends; it names the lock file.
std::string DataFolderInUse();
