#include "core/ednet.h"

Tednetfrm* ednetfrm = nullptr;

Tednetfrm::Tednetfrm() : Form("Edite Net Meeting", 813, 727) {}
