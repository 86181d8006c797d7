#pragma once
// The service-type choice: GMRS or HAM.
#include "platform/form.h"
#include "platform/radiogroup.h"
#include "platform/styledbutton.h"

class Tchoosefrm : public plat::Form {
public:
    Tchoosefrm();

    plat::RadioGroup* grp;  // keeps its choice from one showing to the next
    plat::StyledButton* BCButton1;

    void BCButton1Click();
};

extern Tchoosefrm* choosefrm;
