#pragma once
#include <optional>
#include <string>

#include "core/json.h"
#include "core/state.h"

namespace vantorix {

// A body member that is non-empty text; members of any other JSON type count as absent.
std::optional<std::string> text_member(const Json& body, const char* name);

// A request from another tab than the one the active session is locked to.
bool refused_by_tab_lock(const StateSnapshot& s, const std::optional<std::string>& tab);
// The 409 reply of a polling request refused by the tab lock.
Json tab_lock_reply();

// The members the started and status replies share: blocked app names, site names and the
// {name, editor, type} of each AI tool, from one scan.
void add_scan_summary(Json& reply, const Json& scan);

}  // namespace vantorix
