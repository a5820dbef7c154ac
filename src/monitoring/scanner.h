#pragma once
#include "core/json.h"

namespace vantorix {

// One complete monitoring pass; never fails. Returns the ScanResult record.
Json full_scan();
void print_scan(const Json& result);

// Called with each finished scan's `clean` verdict, on the scanning thread (the app shows it in
// the tray). Set once at start-up, before any scan runs; must not throw.
using ScanListener = void (*)(bool clean);
void set_scan_listener(ScanListener listener);

}  // namespace vantorix
