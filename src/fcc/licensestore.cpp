/*
 * Defines the one LicenseStore the program fills in at start, and the column list shared by the
 * license tables GEN and HEN.
 */
#include "fcc/licensestore.h"

LicenseStore licstore;

// The entries follow the tables' stored column order, so a column's index here is its position in
// GEN and HEN.
const LicenseColumn LicenseColumns[27] = {
    {"dbtype", 2},   {"sysid", 9},   {"uls", 14},   {"ebf", 30},       {"callsign", 10}, {"entity_type", 2},
    {"licenseid", 9}, {"name", 200}, {"first", 20}, {"mi", 1},         {"last", 20},     {"suffix", 3},
    {"phone", 10},   {"fax", 10},    {"email", 50}, {"address", 60},   {"city", 20},     {"state", 2},
    {"zip", 9},      {"po", 20},     {"attn", 35},  {"sgin", 3},       {"frn", 10},      {"status", 1},
    {"code", 2},     {"issued", 10}, {"expires", 10}};
