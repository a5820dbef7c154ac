#pragma once
#include "core/json.h"
#include "core/state.h"
#include "platforms/windows/clipboard_gate.h"
#include "platforms/windows/win32_api.h"

namespace vantorix {

// The image check: an image offered as CF_BITMAP, CF_DIB or CF_DIBV5, its data read as CF_DIB,
// then the new-image rule (after the clipboard is closed again).
bool windows_clipboard_image_check(Win32Api& api, ClipboardGate& gate, State& session);

// The text check: CF_UNICODETEXT copied as it is held, turned into UTF-8 after the closing,
// then the markdown rule. MarkdownHit or null.
Json windows_clipboard_text_check(Win32Api& api, ClipboardGate& gate, State& session);

}  // namespace vantorix
