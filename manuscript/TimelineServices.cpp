/*
 * Keeps the current action factory, preview renderer and playback animation in file-local pointers
 * that Provide replaces and Current returns. Nothing here owns or deletes a provided object, and
 * Current gives null until one is provided or after null was.
 */
#include "manuscript/IPlaybackAnimation.h"
#include "manuscript/IPreviewRenderer.h"
#include "manuscript/ITimelineActionFactory.h"

namespace qv {
namespace {
ITimelineActionFactory* actionFactory = nullptr;
IPreviewRenderer* previewRenderer = nullptr;
IPlaybackAnimation* playbackAnimation = nullptr;
} // namespace

ITimelineActionFactory* ITimelineActionFactory::Current() { return actionFactory; }
void ITimelineActionFactory::Provide(ITimelineActionFactory* factory) { actionFactory = factory; }

IPreviewRenderer* IPreviewRenderer::Current() { return previewRenderer; }
void IPreviewRenderer::Provide(IPreviewRenderer* renderer) { previewRenderer = renderer; }

IPlaybackAnimation* IPlaybackAnimation::Current() { return playbackAnimation; }
void IPlaybackAnimation::Provide(IPlaybackAnimation* animation) { playbackAnimation = animation; }

} // namespace qv
