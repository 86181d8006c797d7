#pragma once
// The "Net Script viewer" window.
#include "platform/form.h"

class Tscriptfrm : public plat::Form {
    Q_OBJECT
public:
    Tscriptfrm();
};

extern Tscriptfrm* scriptfrm;
