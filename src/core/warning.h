#pragma once
// The notice and confirmation dialog, and the answer it leaves for its caller.
#include <QLabel>
#include <cstdint>

#include "platform/form.h"
#include "platform/styledbutton.h"

// 1 after OK, 2 after Cancel, 0 before the first press. Only the two buttons write it, so it keeps
// the answer of the last button pressed in any showing.
extern std::uint8_t warnanswer;

class Twarnfrm : public plat::Form {
public:
    Twarnfrm();

    QLabel* attlbl;
    QLabel* msglbl;  // every caller sets the message before showing the dialog
    plat::StyledButton* okbtn;
    plat::StyledButton* cancelbtn;

    void okbtnClick();
    void cancelbtnClick();
    // Only the two buttons close the dialog: a close by the window manager would leave the
    // previous answer for a caller that asked a new question.
    void FormClose(bool& allow) override;

private:
    void answer(std::uint8_t value);
    bool answered_ = false;
};

extern Twarnfrm* warnfrm;
