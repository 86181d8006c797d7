#include "core/import.h"

Timpdb* impdb = nullptr;

Timpdb::Timpdb() : Form("Import DB", 600, 300) {}
