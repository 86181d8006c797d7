/*
 * Ties a row-editing window to its own copy of a shared table's row: the RowClosed link closes the
 * window when that copy becomes inactive other than during a reopen, and every close, by button or
 * frame, cancels the copy's unsaved change.
 */
#include "core/rowwindow.h"

class TRowWindow::RowClosed : public plat::DataLink {
public:
    explicit RowClosed(TRowWindow& window) : window_(window) { window_.rowsrc.addLink(this); }
    ~RowClosed() override { window_.rowsrc.removeLink(this); }
    RowClosed(const RowClosed&) = delete;
    RowClosed& operator=(const RowClosed&) = delete;

    void activeChanged() override {
        if (!window_.row.active() && !window_.row.reopening()) window_.Close();
    }

private:
    TRowWindow& window_;
};

TRowWindow::TRowWindow(plat::Table& shared, const std::string& rowName, const std::string& caption, int width,
                       int height)
    : Form(caption, width, height), row(shared, rowName), rowClosed_(std::make_unique<RowClosed>(*this)) {}

TRowWindow::~TRowWindow() = default;

void TRowWindow::ShowOnCurrentRow() {
    if (showing() && !row.modified()) Close();
    Show();
}

void TRowWindow::FormClose(bool& allow) {
    (void)allow;
    row.cancel();
}
