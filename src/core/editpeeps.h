#pragma once
// The "Edit People" window.
#include "platform/form.h"

class Tedpeepfrm : public plat::Form {
    Q_OBJECT
public:
    Tedpeepfrm();
};

extern Tedpeepfrm* edpeepfrm;
