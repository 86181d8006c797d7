#pragma once
// The "Net Maintenance" window: the list of nets with Add, Edit, Delete and Close.
#include <cstdint>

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

    void FormShow() override;
    void FormActivate() override;

private:
    // The nets table is shared: other windows (the main window on activation, the net selector)
    // move it. Edit and Delete act on the net the operator last highlighted here.
    void ReturnToHighlightedNet();
    std::int64_t highlighted_ = 0;
};

extern Tnetfrm* netfrm;
