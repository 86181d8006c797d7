#include "base/busy.h"
#include "platform/colours.h"

Tbusyfrm* busyfrm = nullptr;

Tbusyfrm::Tbusyfrm() : plat::Form("System Busy", 460, 200) {
    plat::SetBackground(this, plat::colour::Yellow);
    Label1 = new QLabel(
        "Database import in progress. This may take up to 20 minutes for a full national database import "
        "depending upon your computer speed. State database or weekly databases are much faster. This "
        "dialog will close once the operation is complete.",
        this);
    Label1->setGeometry(rect().adjusted(12, 12, -12, -12));
    Label1->setAlignment(Qt::AlignCenter);
    Label1->setWordWrap(true);
    Label1->setCursor(Qt::WaitCursor);
    plat::SetTextColour(Label1, Qt::black);
    plat::SetBold(Label1, 16);
}

// The caller's long work runs in this thread right after the showing; paint the notice first.
void Tbusyfrm::FormShow() { plat::KeepPainted(true); }
