#include "fcc/fcc.h"

Tmyhttp* myhttp = nullptr;

Tmyhttp::Tmyhttp() : Form("FCC License Lookup", 900, 600) {}
