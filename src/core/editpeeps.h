#pragma once
// The "Edit People" window, and the member window it shares with "Add People".
#include <string>

#include "core/rowwindow.h"
#include "platform/dbcontrols.h"
#include "platform/styledbutton.h"

// A window of the edits of its own member row (call sign, name, location, phone, handle and the two
// flags), with Save and Close.
class TMemberWindow : public TRowWindow {
    Q_OBJECT
public:
    TMemberWindow(const std::string& caption, int width, int height);

    virtual void savebtnClick() = 0;
    void closebtnClick();

    plat::DBEdit *calltxt, *nametxt, *loctxt, *phonetxt, *handletxt;
    plat::StyledButton *savebtn, *closebtn;

protected:
    // Stores the row; a row the members' rule refuses is reported, as it is not stored. Answers
    // whether it was stored.
    bool StoreMember();
    // Unbound, the edits show nothing and take nothing, so no member can be changed through them.
    void BindEdits(bool bound);

    plat::DBCheckBox *currentflag, *arrlflag;  // "Member" and "ARRL"
    static constexpr int ButtonTop = 300;
};

class Tedpeepfrm : public TMemberWindow {
    Q_OBJECT
public:
    Tedpeepfrm();

    void FormShow() override;
    void savebtnClick() override;

    plat::DBCheckBox *DBCheckBox1, *DBCheckBox2;  // "Member", "ARRL"
};

extern Tedpeepfrm* edpeepfrm;
