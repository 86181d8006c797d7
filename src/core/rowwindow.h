#pragma once
// The base of the windows that add or edit one row of a log table: they edit a copy of their own
// (OwnRows), so that no other window's moves of the shared table store or drop their changes. Save
// stores the copy; Close, by button or frame, drops what it holds unsaved.
#include <memory>
#include <string>

#include "core/data.h"
#include "platform/form.h"

class TRowWindow : public plat::Form {
    Q_OBJECT
public:
    ~TRowWindow() override;

    // Shows the window on the shared table's current row. One already showing keeps a row it has
    // changed; with no change it goes to the row now current.
    void ShowOnCurrentRow();
    void FormClose(bool& allow) override;

    OwnRows row;
    plat::DataSource rowsrc{&row};

protected:
    TRowWindow(plat::Table& shared, const std::string& rowName, const std::string& caption, int width, int height);

private:
    // The log reopened under the window (a log import) closes its row and drops what it held: the
    // window closes too, rather than stay open on no row.
    class RowClosed;
    std::unique_ptr<RowClosed> rowClosed_;
};
