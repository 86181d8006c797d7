#pragma once
// The "FCC License Lookup" window, and the call-sign lookup that every reader of the license
// tables shares.
#include <string>

#include "platform/dataset.h"
#include "platform/form.h"

class Tmyhttp : public plat::Form {
    Q_OBJECT
public:
    Tmyhttp();
};

extern Tmyhttp* myhttp;

// The license table of the current service: gen (GEN) for GMRS, hen (HEN) for amateur.
plat::Table& LicenseTable();
// The current service's word: "GMRS" or "HAM".
std::string ServiceWord();

// Looks CallSign up as a whole call sign, ignoring case, in the license table of the current
// service. On a hit the table stays on the first such row in call-sign order. Either way the
// operator is then sent back to the main window's quick-search box. Answers whether it was found.
bool FindCall(const std::string& CallSign);
