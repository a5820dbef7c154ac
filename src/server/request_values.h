#pragma once
#include <optional>
#include <string>

#include "core/json.h"

namespace vantorix {

// A body member that is non-empty text; members of any other JSON type count as absent.
std::optional<std::string> text_member(const Json& body, const char* name);

// The members the started and status replies share: blocked app names, site names and the
// {name, editor, type} of each AI tool, from one scan.
void add_scan_summary(Json& reply, const Json& scan);

}  // namespace vantorix
