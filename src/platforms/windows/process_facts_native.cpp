// Neither the start time nor the open files of another process are read on this system: the
// browser checks then take every session file the profile holds.
#include "platforms/process_facts.h"

namespace vantorix {

ProcessFacts process_facts_of(std::int64_t) { return {}; }

}  // namespace vantorix
