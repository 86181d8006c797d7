#pragma once
// The "edsesfrm" window.
#include "platform/form.h"

class Tedsesfrm : public plat::Form {
    Q_OBJECT
public:
    Tedsesfrm();
};

extern Tedsesfrm* edsesfrm;
