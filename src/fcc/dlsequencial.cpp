#include "fcc/dlsequencial.h"

Tdlfrm* dlfrm = nullptr;

Tdlfrm::Tdlfrm() : Form("File Downloads", 700, 400) {}
