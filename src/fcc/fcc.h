#pragma once
// The "FCC License Lookup" window.
#include "platform/form.h"

class Tmyhttp : public plat::Form {
    Q_OBJECT
public:
    Tmyhttp();
};

extern Tmyhttp* myhttp;
