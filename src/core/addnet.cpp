#include "core/addnet.h"

Taddnetfrm* addnetfrm = nullptr;

Taddnetfrm::Taddnetfrm() : Form("Add NET Meetings", 805, 720) {}
