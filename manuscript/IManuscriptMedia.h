#pragma once
// The editor's microphone, picture, audio-file and preview work on the active manuscript. The
// library forwards to it; every callback is answered once.
#include "engine/Json.h"
#include "engine/Routine.h"

#include <cstdint>
#include <functional>
#include <string>

namespace qv {

class ISubtitleDrawer;
class Manuscript;

class IManuscriptMedia {
public:
    // A status object; "error": true marks a failure.
    using StatusCallback = std::function<void(const engine::Json& status)>;
    using ImportCallback = std::function<void(bool success, const std::string& text)>;
    using DoneCallback = std::function<void(bool success)>;

    virtual ~IManuscriptMedia() = default;
    virtual void StartRecodingVoice(Manuscript& manuscript, std::int32_t index, bool useTextLength, bool calibrating,
                                    ISubtitleDrawer* subtitleDrawer, StatusCallback onRecordingComplete) = 0;
    virtual void StopRecordingVoice(Manuscript& manuscript, std::int32_t index) = 0;
    // The picker's answer for the scene at index: the chosen path (empty when none) and its message.
    virtual void SetUserTexture(Manuscript& manuscript, std::int32_t index, const std::string& path,
                                const std::string& message, StatusCallback onComplete) = 0;
    virtual void ImportAudioFile(Manuscript& manuscript, std::int32_t index, const std::string& file,
                                 ImportCallback onComplete) = 0;
    virtual void PreviewSound(Manuscript& manuscript, const std::string& type, const std::string& id,
                              DoneCallback onComplete) = 0;
    virtual engine::Routine PreviewTTSVoice(Manuscript& manuscript, std::string id, std::string text,
                                            std::string voiceEffect, float volume, DoneCallback onComplete) = 0;
    virtual void StopPreviewSound(Manuscript& manuscript) = 0;
};

} // namespace qv
