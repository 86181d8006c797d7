#include "fcc/pickstate.h"

Tstatefrm* statefrm = nullptr;

Tstatefrm::Tstatefrm() : Form("State choices", 400, 500) {}
