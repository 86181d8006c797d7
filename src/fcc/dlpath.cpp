#include "fcc/dlpath.h"

Tpathfrm* pathfrm = nullptr;

Tpathfrm::Tpathfrm() : Form("DB download path", 600, 200) {}
