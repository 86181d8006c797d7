#include "core/script.h"

Tscriptfrm* scriptfrm = nullptr;

Tscriptfrm::Tscriptfrm() : Form("Net Script viewer", 1288, 879) {}
