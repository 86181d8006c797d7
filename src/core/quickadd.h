#pragma once
// The "Quick Add Users" window: several stations typed into a grid, checked in to the current
// session in one go.
#include <QLabel>
#include <QTableWidget>
#include <string>

#include "platform/form.h"
#include "platform/styledbutton.h"

class Tquickfrm : public plat::Form {
    Q_OBJECT
public:
    Tquickfrm();

    // Enter (13) adds an empty line at the end and puts the cursor in its call-sign cell.
    void addgridKeyPress(char& Key);
    void addbtnClick();
    void ClosebtnClick();
    // Ctrl+Tab and Ctrl+Shift+Tab: the focus goes on past the grid, to the next or the previous control.
    void LeaveGrid(bool forward);

    QTableWidget* addgrid;  // call sign, name, location, and a tick box for a member
    QLabel* Label1;
    plat::StyledButton *addbtn, *Closebtn;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void AddLine();
    std::string Cell(int row, int column) const;
    void StoreCheckIn(int row);
};

extern Tquickfrm* quickfrm;
