#include "core/quickadd.h"

Tquickfrm* quickfrm = nullptr;

Tquickfrm::Tquickfrm() : Form("Quick Add Users", 1050, 422) {}
