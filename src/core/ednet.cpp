/*
 * Edits the current net. Show puts the shared row in edit and picks GMRS (0), or HAM (1) for any
 * other type; Save stores the controller, service type and row, then closes.
 */
#include "core/ednet.h"

#include "core/data.h"

Tednetfrm* ednetfrm = nullptr;

Tednetfrm::Tednetfrm() : NetRowForm("Edite Net Meeting", 813, 727) { srvbox = addServiceBox("Service type"); }

void Tednetfrm::FormShow() {
    row.OpenOnShared();
    row.edit();
    nettxt->setFocus();
    savebtn->setEnabled(true);
    srvbox->setItemIndex(row.fieldByName("servtyp").asString() == "GMRS" ? 0 : 1);
}

void Tednetfrm::savebtnClick() {
    ProperCaseField("controller");
    StoreServiceType(srvbox->itemIndex());
    StoreRow();
    savebtn->setEnabled(false);
    Close();
}
