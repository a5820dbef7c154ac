#pragma once
#include "platforms/windows/win32_api.h"
#include "rules/integrity_rule.h"

namespace vantorix {

// A debugger attached to the agent (IsDebuggerPresent, CheckRemoteDebuggerPresent) and the
// modules loaded from outside the Windows folder and the agent's own folder, by file name.
IntegrityFindings windows_integrity(Win32Api& api);

// WinVerifyTrust on the agent's own file: true, false, "unsigned build", or null when the check
// itself failed.
SignatureState windows_signature(Win32Api& api);

}  // namespace vantorix
