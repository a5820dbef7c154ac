#pragma once
#include <string>

#include "support/raw_http.h"

namespace vantorix::testing_support {

// Appends one received reply, with the request it answered, as a JSON line to the file named by
// VANTORIX_REPLY_LOG (nothing when unset). A later test checks every line against docs/api.yaml.
// A request line that is not "METHOD target HTTP/1.x" is not recorded: its reply comes from the
// HTTP layer and is no API reply.
void record_reply(const std::string& request_line, const RawReply& reply);

}  // namespace vantorix::testing_support
