#pragma once
// What the manuscript states need of their owner, the page view, the preview and the platform:
// the manuscript controller provides it.
#include "engine/Json.h"
#include "engine/Routine.h"
#include "host/screen/AspectRatio.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace engine {
class Component;
}

namespace qv {

class Manuscript;

class IManuscriptStateHost {
public:
    using ThumbnailCallback = std::function<void(std::optional<std::string> temporaryPath)>;
    using DialogCallback = std::function<void(const std::string& path, const std::string& message)>;

    virtual ~IManuscriptStateHost() = default;

    // The component whose routine runner the states start their routines on.
    virtual engine::Component* RoutineRunner() = 0;
    // A script event on the main page view; arguments is an array.
    virtual void RaisePageEvent(const std::string& name, const engine::Json& arguments) = 0;
    virtual void RaiseAudioSessionChanged(const std::string& mode) = 0;
    // Keep the screen on, or give it back to the system's sleep setting.
    virtual void SetScreenAwake(bool keepAwake) = 0;
    virtual engine::Routine UnloadUnusedAssets() = 0;
    virtual void CollectMemory() = 0;

    virtual void ClearPreviewTexture() = 0;
    virtual void TogglePreview(bool on) = 0;
    virtual void SetPreviewActive(bool active) = 0;
    // The post-processing fade and material, and the manuscript's image filters.
    virtual void ResetPostProcessing(Manuscript& manuscript) = 0;
    // Renders a picture of width x height; the callback gets the temporary file, or none.
    virtual void CaptureThumbnail(qv::AspectRatio aspect, int width, int height, ThumbnailCallback onDone) = 0;

    // The platform's open-file dialog, where there is one.
    virtual bool HasFileDialog() const = 0;
    virtual void OpenFileDialog(const std::string& title, const std::vector<std::string>& filters, DialogCallback onDone) = 0;
};

} // namespace qv
