#include "core/script.h"

#include "core/data.h"
#include "platform/widgets.h"

Tscriptfrm* scriptfrm = nullptr;

Tscriptfrm::Tscriptfrm() : Form("Net Script viewer", 1288, 879) {
    DBMemo1 = new plat::DBMemo(&dm->netsrc, "script", this);
    DBMemo1->setGeometry(16, 16, 1256, 790);
    DBMemo1->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The viewer neither stores nor discards: typing here would leave a change pending on the net
    // for some later, unrelated operation to store.
    DBMemo1->setReadOnly(true);

    closebtn = plat::NewButton("Close", plat::Picture::Cross, {582, 824, 124, 36}, this);
    plat::OnClick(closebtn, [this] { closebtnClick(); });
}

void Tscriptfrm::closebtnClick() { Close(); }
