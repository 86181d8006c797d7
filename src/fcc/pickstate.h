#pragma once
// The "State choices" dialog: up to four two-letter state codes that limit the license import.
#include <QLabel>
#include <QLineEdit>

#include "platform/form.h"
#include "platform/styledbutton.h"

class Tstatefrm : public plat::Form {
    Q_OBJECT
public:
    Tstatefrm();

    QLabel* Label5;
    QLabel *Label1, *Label2, *Label3, *Label4;
    QLineEdit *st1, *st2, *st3, *st4;
    plat::StyledButton* okbtn;
    plat::StyledButton* cancelbtn;

    void FormShow() override;
    void okbtnClick();
    void cancelbtnClick();
    // Enter (13) in a state field does what "OK" does (a focused button takes Enter itself); a
    // handled key is set to 0.
    void FormKeyPress(char& Key);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void clearEdits();
};

extern Tstatefrm* statefrm;
