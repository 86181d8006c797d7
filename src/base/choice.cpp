/*
 * A dialog that asks for GMRS or HAM; OK sets gmrsmode from the choice and closes.
 */
#include "base/choice.h"

#include "base/globals.h"
#include "platform/widgets.h"

Tchoosefrm* choosefrm = nullptr;

Tchoosefrm::Tchoosefrm() : plat::Form("Choose", 222, 123) {
    grp = new plat::RadioGroup("Service type", {"GMRS", "HAM"}, 2, this);
    grp->setGeometry(8, 4, 206, 66);
    // GMRS starts as the choice.
    grp->setItemIndex(0);

    BCButton1 = plat::NewButton("OK", plat::Picture::Check, {61, 80, 100, 33}, this);
    plat::OnClick(BCButton1, [this] { BCButton1Click(); });
}

void Tchoosefrm::BCButton1Click() {
    gmrsmode = grp->itemIndex() == 0;
    Close();
}
