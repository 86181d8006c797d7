#include "core/netsel.h"

std::string selnetname;
std::string selcontroller;
Tnetselfrm* netselfrm = nullptr;

Tnetselfrm::Tnetselfrm() : Form("Net Selector", 970, 713) {}
