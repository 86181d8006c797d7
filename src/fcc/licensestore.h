#pragma once
// What the license subsystem needs from the program around it; the program fills it in at start.
#include <functional>
#include <string>

#include "platform/dataset.h"

struct LicenseStore {
    plat::Connection* connection = nullptr;  // fcc.db
    plat::Table* gen = nullptr;              // GMRS licensees (GEN)
    plat::Table* hen = nullptr;              // amateur licensees (HEN)
    plat::Query* lookup = nullptr;           // the name search's query on fcc.db
    std::function<void()> open;              // opens fcc.db and both license tables
    std::function<void()> close;             // closes them again, leaving the file free
    // Raises plat::DbError naming the reason when fcc.db cannot be used; else does nothing.
    std::function<void()> require;
    // The running session's service type ("GMRS", "HAM"), empty without one.
    std::function<std::string()> sessionServiceType;
    // Sends the operator back to the quick-search box; unset when there is no main window.
    std::function<void()> returnToQuickSearch;
};

extern LicenseStore licstore;

// The 27 columns of the license tables GEN and HEN, in their stored order, with their widths.
struct LicenseColumn {
    const char* name;
    int width;
};
extern const LicenseColumn LicenseColumns[27];
