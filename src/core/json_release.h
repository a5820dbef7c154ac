#pragma once
#include "core/json.h"

namespace vantorix {

// Frees a document's contents, leaving it an empty container (or the scalar it was), in time and
// extra memory linear in its size. The JSON library's own destructor first moves every item of a
// container onto a stack on the heap, which for a large request body costs more than reading
// it; this empties the innermost containers first, so that nothing is left to move.
void release_json(Json& doc);

}  // namespace vantorix
