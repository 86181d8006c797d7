#pragma once
// The "Net History" window.
#include "platform/form.h"

class Thistfrm : public plat::Form {
    Q_OBJECT
public:
    Thistfrm();
};

extern Thistfrm* histfrm;
