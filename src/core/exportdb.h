#pragma once
// The "Export Database" window.
#include "platform/form.h"

class Texportfrm : public plat::Form {
    Q_OBJECT
public:
    Texportfrm();
};

extern Texportfrm* exportfrm;
