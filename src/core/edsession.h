#pragma once
// The session editor ("edsesfrm"): date, net name, times, net control and service type of the
// current session row.
#include "platform/dbcontrols.h"
#include "platform/form.h"
#include "platform/radiogroup.h"
#include "platform/styledbutton.h"

class Tedsesfrm : public plat::Form {
    Q_OBJECT
public:
    Tedsesfrm();

    plat::DBEdit *datetxt, *sestxt, *stxt, *etxt, *contxt;
    plat::RadioGroup* srvbox;
    plat::StyledButton *savebtn, *closebtn;

    void FormActivate() override;
    void savebtnClick();
    void closebtnClick();
    // However the window closes, its unsaved changes are dropped, so that no half-typed session is
    // stored later by an unrelated move of the table.
    void FormClose(bool& allow) override;
};

extern Tedsesfrm* edsesfrm;
