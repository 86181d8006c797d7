#pragma once
// The "Net Selector" window.
#include <string>

#include "platform/form.h"

// The chosen net's name and default net control operator, read by New Session.
extern std::string selnetname;
extern std::string selcontroller;

class Tnetselfrm : public plat::Form {
    Q_OBJECT
public:
    Tnetselfrm();
};

extern Tnetselfrm* netselfrm;
