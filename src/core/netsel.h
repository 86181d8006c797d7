#pragma once
// The "Net Selector" window.
#include "platform/form.h"

class Tnetselfrm : public plat::Form {
    Q_OBJECT
public:
    Tnetselfrm();
};

extern Tnetselfrm* netselfrm;
