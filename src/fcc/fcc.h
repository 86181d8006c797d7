#pragma once
// The "FCC License Lookup" window, and the call-sign lookup that every reader of the license
// tables shares.
#include <QObject>
#include <functional>
#include <string>

#include "platform/dataset.h"
#include "platform/form.h"
#include "platform/radiogroup.h"
#include "platform/styledbutton.h"

class QGroupBox;
class QLabel;
class QLineEdit;

class Tmyhttp : public plat::Form {
    Q_OBJECT
public:
    Tmyhttp();

    QLabel* Label1;
    QLineEdit* calltxt;
    plat::StyledButton* getbtn;
    plat::StyledButton* closebtn;
    QLabel* Label11;
    QGroupBox* GroupBox1;
    plat::RadioGroup* srvbox;  // "GMRS" (0) or "HAM" (1)
    QLabel *calllbl, *namelbl, *statlbl, *explbl, *typelbl, *addlbl, *citylbl, *statelbl, *uselbl, *frnlbl,
        *issuelbl;

    void FormShow() override;
    // Enter (13), pressed anywhere in the window, searches; the key goes on to its control.
    void FormKeyPress(int& Key);
    void getbtnClick();
    void closebtnClick();
    void srvboxSelectionChanged();

    // Looks up the text of calltxt: by name when namesearch is set, else (or when no name matches)
    // by call sign; fills the value labels with the licensee or empties the window.
    void SearchLicense();

    // The name search's query on the current service's table, its hits listed in the hit list;
    // answers their count.
    int OpenNameSearch(const std::string& name);
    // Closes the name search's query and empties its text.
    void CloseNameSearch();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The name road; false when no licensee's name matches.
    bool SearchByName();
    void SearchByCallSign();
    // The value labels from one licensee's row, read column by column through `value`.
    void ShowLicensee(const std::function<std::string(const char*)>& value);
    // Empties calltxt and the value labels.
    void ClearDetails();
};

extern Tmyhttp* myhttp;

// The column of a name search's hits that holds the row id of each hit's licensee, in whose order
// the hits are listed.
inline constexpr const char* NameHitId = "hitid";

// The license table of the current service: gen (GEN) for GMRS, hen (HEN) for amateur.
plat::Table& LicenseTable();
// The current service's word: "GMRS" or "HAM".
std::string ServiceWord();

// Looks CallSign up as a whole call sign, ignoring case, in the license table of the current
// service. On a hit the table stays on the first such row in call-sign order. Either way the
// operator is then sent back to the main window's quick-search box. Answers whether it was found.
bool FindCall(const std::string& CallSign);
