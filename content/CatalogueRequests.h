#pragma once
// The content catalogue's request handlers for animator archives, videos and template manuscripts.
#include "content/ContentLoadRequest.h"

namespace qv {

// ".animator" and ".controller": an animator command (highest priority, queue 4, the content file
// keeps BuiltinPath). ".mp4": a video command when the name follows the rule (queue 0).
// ".quordoc": a template manuscript command with its packed thumbnail and recordings (queue 0).
void AddCatalogueRequests(ContentLoadRequest<ContentBase>& request);

} // namespace qv
