#include "core/editpeeps.h"

Tedpeepfrm* edpeepfrm = nullptr;

Tedpeepfrm::Tedpeepfrm() : Form("Edit People", 720, 369) {}
