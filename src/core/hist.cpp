#include "core/hist.h"

Thistfrm* histfrm = nullptr;

Thistfrm::Thistfrm() : Form("Net History", 1210, 806) {}
