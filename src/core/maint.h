#pragma once
// The "Net Maintenance" window.
#include "platform/form.h"

class Tnetfrm : public plat::Form {
    Q_OBJECT
public:
    Tnetfrm();
};

extern Tnetfrm* netfrm;
