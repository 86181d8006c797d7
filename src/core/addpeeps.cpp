#include "core/addpeeps.h"

Taddpeepfrm* addpeepfrm = nullptr;

Taddpeepfrm::Taddpeepfrm() : Form("Add People", 621, 371) {}
