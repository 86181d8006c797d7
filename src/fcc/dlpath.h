#pragma once
// The "DB download path" window.
#include "platform/form.h"

class Tpathfrm : public plat::Form {
    Q_OBJECT
public:
    Tpathfrm();
};

extern Tpathfrm* pathfrm;
