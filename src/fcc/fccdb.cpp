#include "fcc/fccdb.h"

Tfccfrm* fccfrm = nullptr;

Tfccfrm::Tfccfrm() : Form("FCC Database Import", 700, 500) {}
