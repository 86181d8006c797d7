#pragma once
// The "Add NET Meetings" window, and the layout it shares with the net edit window: labelled edits
// bound to the current net row, a service-type choice, Save and Close.
#include <string>

#include "platform/dbcontrols.h"
#include "platform/form.h"
#include "platform/radiogroup.h"
#include "platform/styledbutton.h"

class NetRowForm : public plat::Form {
    Q_OBJECT
public:
    plat::DBEdit *nettxt, *contxt, *purtxt, *scedtxt;
    plat::DBMemo* scrtxt;
    plat::StyledButton *savebtn, *closebtn;

    virtual void savebtnClick() = 0;
    void closebtnClick();
    // However the window closes, what it left pending on the net row is discarded, so that no
    // half-typed net is stored later by an unrelated move of the table.
    void FormClose(bool& allow) override;

protected:
    NetRowForm(const std::string& caption, int width, int height);
    // The "GMRS"/"HAM" choice below the edits.
    plat::RadioGroup* addServiceBox(const std::string& caption);
    // The field is rewritten in proper case; its edit shows the new text.
    static void ProperCaseField(plat::Field& field);
    // servtyp := "GMRS" for the first item, "HAM" otherwise (no item chosen included).
    static void StoreServiceType(int item);
};

class Taddnetfrm : public NetRowForm {
    Q_OBJECT
public:
    Taddnetfrm();

    plat::RadioGroup* servbox;
    plat::StyledButton* addbtn;

    void FormShow() override;
    void addbtnClick();
    void savebtnClick() override;

private:
    void newRow();
};

extern Taddnetfrm* addnetfrm;
