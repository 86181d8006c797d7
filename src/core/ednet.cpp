#include "core/ednet.h"

#include "core/data.h"

Tednetfrm* ednetfrm = nullptr;

Tednetfrm::Tednetfrm() : NetRowForm("Edite Net Meeting", 813, 727) { srvbox = addServiceBox("Service type"); }

void Tednetfrm::FormShow() {
    dm->nets.edit();
    nettxt->setFocus();
    savebtn->setEnabled(true);
    srvbox->setItemIndex(dm->netsservtyp->asString() == "GMRS" ? 0 : 1);
}

void Tednetfrm::savebtnClick() {
    ProperCaseField(*dm->netscontroller);
    StoreServiceType(srvbox->itemIndex());
    dm->nets.post();
    savebtn->setEnabled(false);
    Close();
}
