/*
 * Builds the about window in code: a bold, centred, word-wrapped label above a Close button whose
 * click closes the form. The aboutfrm pointer starts null and is set elsewhere.
 */
#include "core/about.h"

Taboutfrm* aboutfrm = nullptr;

Taboutfrm::Taboutfrm() : plat::Form("About", 440, 250) {
    Label1 = new QLabel(
        "Corvane was written for net control operators of amateur (HAM) and GMRS radio nets, to log "
        "check-ins and keep the records of their nets.\n\n"
        "Comments and suggestions are welcome: send them through your club's net manager.\n\n"
        "Written by the Corvane developers for the radio clubs that use it.",
        this);
    Label1->setGeometry(16, 12, 408, 180);
    Label1->setAlignment(Qt::AlignCenter);
    Label1->setWordWrap(true);
    plat::SetBold(Label1);

    // The button is centred under the label: 170 + 100 / 2 = 220, half of the 440-pixel width.
    closebtn = new QPushButton("Close", this);
    closebtn->setGeometry(170, 204, 100, 32);
    plat::OnClick(closebtn, [this] { closebtnClick(); });
}

void Taboutfrm::closebtnClick() { Close(); }
