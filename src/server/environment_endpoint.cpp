// GET /environment: displays, virtual machine and remote control, with the session's changes.
#include "core/state.h"
#include "monitoring/environment_watch.h"
#include "server/handler.h"
#include "server/request_values.h"

namespace vantorix {

void SafeHandler::handle_environment() {
  Validation v = _validate_request();
  if (!v.ok) return _error(v.error, 403, v.origin);
  if (refused_by_tab_lock(state().snapshot(), _get_tab_id())) {
    return _json(tab_lock_reply(), 409, v.origin);
  }
  EnvironmentReport report = check_environment_for_session();
  StateSnapshot s = state().snapshot();
  _json(environment_record(report, environment_watch().changes(s.session_number, s.exam_active)),
        200, v.origin);
}

}  // namespace vantorix
