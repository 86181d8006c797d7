#pragma once
// The "FCC Database Import" window.
#include "platform/form.h"

class Tfccfrm : public plat::Form {
    Q_OBJECT
public:
    Tfccfrm();
};

extern Tfccfrm* fccfrm;
