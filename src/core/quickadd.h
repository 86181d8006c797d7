#pragma once
// The "Quick Add Users" window.
#include "platform/form.h"

class Tquickfrm : public plat::Form {
    Q_OBJECT
public:
    Tquickfrm();
};

extern Tquickfrm* quickfrm;
