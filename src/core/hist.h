#pragma once
// The "Net History" window: every logged session, newest first, with the check-ins of the selected
// one. It moves the program's one current session, so the main window follows it.
#include <QAction>
#include <QGroupBox>
#include <QMenu>

#include "platform/dbgrid.h"
#include "platform/form.h"
#include "platform/styledbutton.h"

class Thistfrm : public plat::Form {
    Q_OBJECT
public:
    Thistfrm();

    QGroupBox *GroupBox1, *GroupBox2;
    plat::DBGrid* DBGrid1;  // sessions
    plat::DBGrid* DBGrid2;  // check-ins of the current session
    plat::StyledButton* closebtn;
    QMenu* sesmnu;
    QAction *edmnu, *delmnu, *MenuItem1;

    void FormShow() override;
    void FormClose(bool& allow) override;
    void edmnuClick();
    void delmnuClick();
    void MenuItem1Click();
    void closebtnClick();
};

extern Thistfrm* histfrm;
