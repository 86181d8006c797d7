#pragma once
// The "Add People" window: adds members one after another, typed or filled from the license tables.
#include <QObject>

#include "core/editpeeps.h"
#include "platform/radiogroup.h"

class Taddpeepfrm : public TMemberWindow {
    Q_OBJECT
public:
    Taddpeepfrm();

    void FormShow() override;
    void calltxtExit();
    void srchbtnClick();
    void savebtnClick() override;
    void addbtnClick();

    plat::DBCheckBox *membox, *arrlbox;
    plat::StyledButton* srchbtn;
    plat::RadioGroup* srvbox;  // "GMRS" (0) or "HAM" (1): the new member's Type
    plat::StyledButton* addbtn;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Starts a new member row with the edits bound to it.
    void NewMember();
    // Stores the new member with the chosen service; the edits then stand on no member until
    // Add Another, since the table has moved on from the stored row.
    bool StoreNewMember();
};

extern Taddpeepfrm* addpeepfrm;
