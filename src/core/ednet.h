#pragma once
// The "Edite Net Meeting" window.
#include "platform/form.h"

class Tednetfrm : public plat::Form {
    Q_OBJECT
public:
    Tednetfrm();
};

extern Tednetfrm* ednetfrm;
