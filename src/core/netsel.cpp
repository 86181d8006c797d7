#include "core/netsel.h"

Tnetselfrm* netselfrm = nullptr;

Tnetselfrm::Tnetselfrm() : Form("Net Selector", 970, 713) {}
