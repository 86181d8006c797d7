#pragma once
// The "Net Script viewer" window: the current net's script, for reading during a net.
#include "platform/dbcontrols.h"
#include "platform/form.h"
#include "platform/styledbutton.h"

class Tscriptfrm : public plat::Form {
    Q_OBJECT
public:
    Tscriptfrm();

    plat::DBMemo* DBMemo1;
    plat::StyledButton* closebtn;

    void closebtnClick();
};

extern Tscriptfrm* scriptfrm;
