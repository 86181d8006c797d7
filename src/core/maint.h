#pragma once
// The "Net Maintenance" window: the list of nets with Add, Edit, Delete and Close.
#include "platform/dbgrid.h"
#include "platform/form.h"
#include "platform/styledbutton.h"

class Tnetfrm : public plat::Form {
    Q_OBJECT
public:
    Tnetfrm();

    plat::DBGrid* DBGrid1;
    plat::StyledButton *addbtn, *editbtn, *delbtn, *closebtn;

    void addbtnClick();
    void editbtnClick();
    void delbtnClick();
    void closebtnClick();
};

extern Tnetfrm* netfrm;
