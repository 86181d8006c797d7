#include "core/edsession.h"

Tedsesfrm* edsesfrm = nullptr;

Tedsesfrm::Tedsesfrm() : Form("edsesfrm", 967, 215) {}
