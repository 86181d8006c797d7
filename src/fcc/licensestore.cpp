#include "fcc/licensestore.h"

LicenseStore licstore;
