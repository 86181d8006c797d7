#pragma once
// The "Add People" window.
#include "platform/form.h"

class Taddpeepfrm : public plat::Form {
    Q_OBJECT
public:
    Taddpeepfrm();
};

extern Taddpeepfrm* addpeepfrm;
