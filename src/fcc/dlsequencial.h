#pragma once
// The "File Downloads" window.
#include "platform/form.h"

class Tdlfrm : public plat::Form {
    Q_OBJECT
public:
    Tdlfrm();
};

extern Tdlfrm* dlfrm;
