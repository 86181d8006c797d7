#pragma once
// The session editor ("edsesfrm"): date, net name, times, net control and service type of the
// session chosen in the history, in a copy of its own until Save stores it or Close drops it.
#include "core/rowwindow.h"
#include "platform/dbcontrols.h"
#include "platform/radiogroup.h"
#include "platform/styledbutton.h"

class Tedsesfrm : public TRowWindow {
    Q_OBJECT
public:
    Tedsesfrm();

    plat::DBEdit *datetxt, *sestxt, *stxt, *etxt, *contxt;
    plat::RadioGroup* srvbox;
    plat::StyledButton *savebtn, *closebtn;

    void FormShow() override;
    void FormActivate() override;
    void savebtnClick();
    void closebtnClick();
};

extern Tedsesfrm* edsesfrm;
