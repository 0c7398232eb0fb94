#pragma once
// The content catalogue's request handlers for the animation metadata, animator archives, videos and
// template manuscripts.
#include "content/ContentLoadRequest.h"

namespace qv {

// ".animationdata": the animation metadata command under the id "AnimationDatabase" (highest
// priority, queue 4). ".animator" and ".controller": an animator command (highest priority, queue 4, the content file
// keeps BuiltinPath). ".mp4": a video command when the name follows the rule (queue 0).
// ".quordoc": a template manuscript command with its packed thumbnail and recordings (queue 0).
void AddCatalogueRequests(ContentLoadRequest<ContentBase>& request);

} // namespace qv
