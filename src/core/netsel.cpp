/*
 * Lets the operator choose a net from the shared nets table for a new session and passes the
 * choice on through globals. Select copies the current net's name and controller into selnetname
 * and selcontroller, sets gmrsmode and closes with dlgresult 1; Close gives 2, and a frame close
 * leaves the -1 set on showing.
 */
#include "core/netsel.h"

#include <QKeyEvent>

#include "base/globals.h"
#include "core/data.h"
#include "platform/keys.h"
#include "platform/widgets.h"

std::string selnetname;
std::string selcontroller;
Tnetselfrm* netselfrm = nullptr;

Tnetselfrm::Tnetselfrm() : Form("Net Selector", 970, 713) {
    DBGrid1 = new plat::DBGrid(&dm->netsrc, this);
    DBGrid1->setGeometry(16, 16, 938, 620);
    DBGrid1->setReadOnly(true);
    DBGrid1->setColumns({{"Name", "name", 450}, {"Schedule", "Sced", 450}});

    selbtn = plat::NewButton("Select", plat::Picture::Check, {560, 656, 160, 36}, this);
    closebtn = plat::NewButton("Close", plat::Picture::Cross, {760, 656, 160, 36}, this);
    plat::OnClick(selbtn, [this] { selbtnClick(); });
    plat::OnClick(closebtn, [this] { closebtnClick(); });
    setCancelButton(closebtn);
    DBGrid1->installEventFilter(this);
}

// Return in the list chooses the highlighted net; a Return held down since before the window
// opened chooses nothing.
bool Tnetselfrm::eventFilter(QObject* watched, QEvent* event) {
    if (watched != DBGrid1 || !plat::IsEnterPress(event)) return Form::eventFilter(watched, event);
    // The Return is consumed whether or not it was a repeat, so the grid never handles it as well.
    if (!plat::IsRepeatedPress(static_cast<QKeyEvent*>(event))) plat::Guard([this] { selbtnClick(); });
    return true;
}

// A close by the frame leaves -1, which New Session takes as no choice.
void Tnetselfrm::FormShow() { dlgresult = -1; }

void Tnetselfrm::selbtnClick() {
    selnetname = dm->netsname->asString();
    selcontroller = dm->netscontroller->asString();
    const std::string servtyp = dm->netsservtyp->asString();
    // A net without a service type follows the configured default: gmrsmode is then true only when
    // cfg.defmode is 0.
    gmrsmode = servtyp.empty() ? cfg.defmode == 0 : servtyp == "GMRS";
    setModalResult(plat::mrOk);
    dlgresult = 1;
    Close();
}

void Tnetselfrm::closebtnClick() {
    setModalResult(plat::mrCancel);
    dlgresult = 2;
    Close();
}
