#pragma once
// The "Net Selector" window: chooses the net of a new session.
#include <string>

#include "platform/dbgrid.h"
#include "platform/form.h"
#include "platform/styledbutton.h"

// The chosen net's name and default net control operator, read by New Session.
extern std::string selnetname;
extern std::string selcontroller;

class Tnetselfrm : public plat::Form {
    Q_OBJECT
public:
    Tnetselfrm();

    plat::DBGrid* DBGrid1;
    plat::StyledButton *selbtn, *closebtn;

    void FormShow() override;
    void selbtnClick();
    void closebtnClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

extern Tnetselfrm* netselfrm;
