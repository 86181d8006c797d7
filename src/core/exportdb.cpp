#include "core/exportdb.h"

Texportfrm* exportfrm = nullptr;

Texportfrm::Texportfrm() : Form("Export Database", 600, 300) {}
