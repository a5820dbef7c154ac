#pragma once
#include "core/json.h"

namespace vantorix {

// One complete monitoring pass; never fails. Returns the ScanResult record.
Json full_scan();
void print_scan(const Json& result);

}  // namespace vantorix
