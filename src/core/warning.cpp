/*
 * Builds the red Warning dialog and records which of its two buttons ended it. Each button calls
 * answer, which writes warnanswer (1 for OK, 2 for Cancel) and raises answered_ only around its
 * own Close, so FormClose allows that close and refuses every other.
 */
#include "core/warning.h"
#include "platform/colours.h"
#include "platform/widgets.h"

std::uint8_t warnanswer = 0;
Twarnfrm* warnfrm = nullptr;

Twarnfrm::Twarnfrm() : plat::Form("Warning", 593, 240) {
    HideBorderIcons();
    plat::SetBackground(this, QColor(234, 0, 0));
    plat::SetBold(this);

    attlbl = new QLabel("Attention!", this);
    attlbl->setGeometry(0, 0, 593, 34);
    attlbl->setAlignment(Qt::AlignCenter);
    plat::SetBackground(attlbl, QColor(0, 0, 255));
    plat::SetTextColour(attlbl, plat::colour::Yellow);
    plat::SetBold(attlbl, 22);

    msglbl = new QLabel(this);
    msglbl->setGeometry(28, 42, 536, 144);
    msglbl->setWordWrap(true);
    msglbl->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    plat::SetTextColour(msglbl, Qt::white);
    plat::SetBold(msglbl, 18);

    okbtn = plat::NewButton("OK", plat::Picture::Check, {246, 196, 100, 33}, this);
    plat::OnClick(okbtn, [this] { okbtnClick(); });

    cancelbtn = plat::NewButton("Cancel", plat::Picture::Cross, {463, 196, 110, 33}, this);
    plat::OnClick(cancelbtn, [this] { cancelbtnClick(); });
    setCancelButton(cancelbtn);
}

void Twarnfrm::okbtnClick() { answer(1); }
void Twarnfrm::cancelbtnClick() { answer(2); }

void Twarnfrm::answer(std::uint8_t value) {
    warnanswer = value;
    answered_ = true;
    Close();
    // Lowered straight after, so a later close from the frame is refused.
    answered_ = false;
}

void Twarnfrm::FormClose(bool& allow) { allow = answered_; }
