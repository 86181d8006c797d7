#include "fcc/fcc.h"

#include "core/data.h"
#include "core/globals.h"
#include "core/main.h"

Tmyhttp* myhttp = nullptr;

Tmyhttp::Tmyhttp() : Form("FCC License Lookup", 900, 600) {}

plat::Table& LicenseTable() { return gmrsmode ? dm->gen : dm->hen; }

std::string ServiceWord() { return gmrsmode ? "GMRS" : "HAM"; }

bool FindCall(const std::string& CallSign) {
    // No licensee lacks a call sign; looking for an empty one would only cost a scan of the table.
    const bool hit =
        !CallSign.empty() && LicenseTable().locate({"callsign"}, {CallSign}, {.caseInsensitive = true});
    if (mainfrm) mainfrm->ReturnToQuickSearch();
    return hit;
}
