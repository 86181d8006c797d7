#include "fcc/fccres.h"

Tresfrm* resfrm = nullptr;

Tresfrm::Tresfrm() : Form("Multi Result", 700, 500) {}
