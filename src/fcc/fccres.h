#pragma once
// The "Multi Result" window.
#include "platform/form.h"

class Tresfrm : public plat::Form {
    Q_OBJECT
public:
    Tresfrm();
};

extern Tresfrm* resfrm;
