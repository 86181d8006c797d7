#include "core/maint.h"

Tnetfrm* netfrm = nullptr;

Tnetfrm::Tnetfrm() : Form("Net Maintenance", 1357, 696) {}
