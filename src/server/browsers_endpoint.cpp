// GET /browsers: AI extensions, AI tabs, remote-controlled and AI browsers, with the session's
// changes.
#include "core/state.h"
#include "monitoring/browsers_check.h"
#include "monitoring/browsers_watch.h"
#include "server/handler.h"
#include "server/request_values.h"

namespace vantorix {

void SafeHandler::handle_browsers() {
  Validation v = _validate_request();
  if (!v.ok) return _error(v.error, 403, v.origin);
  if (refused_by_tab_lock(state().snapshot(), _get_tab_id())) {
    return _json(tab_lock_reply(), 409, v.origin);
  }
  BrowsersReport report = check_browsers_for_session();
  StateSnapshot s = state().snapshot();
  _json(browsers_record(report, browsers_watch().changes(s.session_number, s.exam_active)), 200,
        v.origin);
}

}  // namespace vantorix
