#pragma once
// The "State choices" window.
#include "platform/form.h"

class Tstatefrm : public plat::Form {
    Q_OBJECT
public:
    Tstatefrm();
};

extern Tstatefrm* statefrm;
