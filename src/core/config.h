#pragma once
// The "Organization" window: edits the configuration record and saves it to net.cfg.
#include <QLabel>
#include <QLineEdit>

#include "platform/radiogroup.h"
#include "platform/form.h"
#include "platform/styledbutton.h"

class Tcfgfrm : public plat::Form {
    Q_OBJECT
public:
    Tcfgfrm();

    void FormShow() override;
    void savebtnClick();
    void closebtnClick();

    QLineEdit *nametxt, *addtxt, *citytxt, *statetxt, *ziptxt, *phonetxt, *contxt, *dltxt, *exptxt, *dbtxt;
    plat::RadioGroup* srvbox;
    plat::StyledButton *savebtn, *closebtn;

private:
    QLineEdit* addEdit(const char* label, int row);
};

extern Tcfgfrm* cfgfrm;
