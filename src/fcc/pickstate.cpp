/*
 * Builds the state dialog from four labelled fields and clears them at each showing. OK gathers
 * the codes into statelist, and Cancel sets statecancel and empties the list. Enter pressed in a
 * field is caught by the event filter and passed through FormKeyPress to OK.
 */
#include "fcc/pickstate.h"

#include <QEvent>

#include "base/globals.h"
#include "base/utils.h"
#include "platform/colours.h"
#include "platform/keys.h"
#include "platform/qtext.h"
#include "platform/widgets.h"

Tstatefrm* statefrm = nullptr;

namespace {
// Row i of the fields starts at 150 + 44·i: rows at 150, 194, 238 and 282. The last field ends at
// 314, clear of the buttons at 340.
constexpr int EditTop = 150, RowHeight = 44;
}

Tstatefrm::Tstatefrm() : Form("State choices", 400, 420) {
    Label5 = new QLabel("In case you are near a state border or borders, you can choose up to 4 states to include in "
                        "you database. The fewer you choose the smaller your database will be and the faster "
                        "searches will be. Use the 2 character abbreviation for each state you want to include.",
                        this);
    Label5->setGeometry(16, 12, 368, 124);
    Label5->setWordWrap(true);
    Label5->setMargin(8);
    plat::SetBackground(Label5, plat::colour::Yellow);
    plat::SetTextColour(Label5, Qt::black);

    // Pointers to the member pointers let one loop create each row's label and field and store
    // them in Label1..4 and st1..4.
    QLabel** labels[] = {&Label1, &Label2, &Label3, &Label4};
    QLineEdit** edits[] = {&st1, &st2, &st3, &st4};
    // Each field gets this form as its event filter, so Enter typed there reaches eventFilter.
    for (int i = 0; i < 4; ++i) {
        const int top = EditTop + i * RowHeight;
        *labels[i] = new QLabel(QString("Choice #%1").arg(i + 1), this);
        (*labels[i])->setGeometry(40, top + 4, 120, 24);
        *edits[i] = new QLineEdit(this);
        (*edits[i])->setGeometry(170, top, 80, 32);
        (*edits[i])->installEventFilter(this);
    }

    okbtn = plat::NewButton("OK", plat::Picture::Check, {60, 340, 120, 40}, this);
    cancelbtn = plat::NewButton("Cancel", plat::Picture::Cross, {220, 340, 120, 40}, this);
    plat::OnClick(okbtn, [this] { okbtnClick(); });
    plat::OnClick(cancelbtn, [this] { cancelbtnClick(); });
    setCancelButton(cancelbtn);
}

void Tstatefrm::clearEdits() {
    for (QLineEdit* edit : {st1, st2, st3, st4}) edit->clear();
}

void Tstatefrm::FormShow() {
    // The list and the cancel flag are reset here, so choices from an earlier showing never carry
    // over.
    clearEdits();
    statelist.clear();
    statecancel = false;
}

void Tstatefrm::okbtnClick() {
    for (QLineEdit* edit : {st1, st2, st3, st4}) {
        const std::string code = plat::fromQ(edit->text());
        // Only entries of exactly two characters are kept; empty or longer ones are dropped.
        // statelist is not cleared here because FormShow emptied it.
        if (code.size() == 2) statelist.push_back(UpperNonEmpty(code));
    }
    statecancel = false;
    Close();
}

void Tstatefrm::cancelbtnClick() {
    // The fields and list are emptied as well as flagged, so a caller reading statelist after
    // Cancel finds no states.
    statecancel = true;
    clearEdits();
    statelist.clear();
    Close();
}

void Tstatefrm::FormKeyPress(char& Key) {
    // Keys other than Enter are left untouched for other handlers.
    if (Key != 13) return;
    Key = 0;
    okbtnClick();
}

bool Tstatefrm::eventFilter(QObject* watched, QEvent* event) {
    if (plat::IsEnterPress(event)) {
        char Key = 13;
        plat::Guard([&] { FormKeyPress(Key); });
        // The event is consumed only when FormKeyPress marked the key handled by setting it to 0.
        return Key == 0;
    }
    return Form::eventFilter(watched, event);
}
