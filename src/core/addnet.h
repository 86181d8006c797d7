#pragma once
// The "Add NET Meetings" window, and the layout it shares with the net edit window: labelled edits
// of the window's own net row, a service-type choice, Save and Close.
#include <string>

#include "core/rowwindow.h"
#include "platform/dbcontrols.h"
#include "platform/radiogroup.h"
#include "platform/styledbutton.h"

class NetRowForm : public TRowWindow {
    Q_OBJECT
public:
    plat::DBEdit *nettxt, *contxt, *purtxt, *scedtxt;
    plat::DBMemo* scrtxt;
    plat::StyledButton *savebtn, *closebtn;

    virtual void savebtnClick() = 0;
    void closebtnClick();

protected:
    NetRowForm(const std::string& caption, int width, int height);
    // The "GMRS"/"HAM" choice below the edits.
    plat::RadioGroup* addServiceBox(const std::string& caption);
    // The column is rewritten in proper case; its edit shows the new text.
    void ProperCaseField(const char* column);
    // servtyp := "GMRS" for the first item, "HAM" otherwise (no item chosen included).
    void StoreServiceType(int item);
    // Stores the row; the net list is re-read and stands on it.
    void StoreRow();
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
