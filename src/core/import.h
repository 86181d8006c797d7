#pragma once
// The "Import DB" window.
#include "platform/form.h"

class Timpdb : public plat::Form {
    Q_OBJECT
public:
    Timpdb();
};

extern Timpdb* impdb;
