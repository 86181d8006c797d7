#pragma once
// The "Add NET Meetings" window.
#include "platform/form.h"

class Taddnetfrm : public plat::Form {
    Q_OBJECT
public:
    Taddnetfrm();
};

extern Taddnetfrm* addnetfrm;
