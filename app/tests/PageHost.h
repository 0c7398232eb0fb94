/*
 * Passes the state machine's host calls on to a view and a stage that the owner assigns through
 * public pointers. Page events go to the view and are dropped while there is none; preview
 * switches and thumbnail captures go straight to the stage, which must be set before them. The
 * remaining notifications do nothing.
 */
#pragma once
// Test and bench support: the manuscript state machine's host, whose page events go to the real
// main view; it has no file dialog.
#include "app/tests/StagePreview.h"
#include "host/startup/MainView.h"
#include "manuscript/IManuscriptStateHost.h"
#include "manuscript/Manuscript.h"
#include "render/FileContainer.h"
#include "viewkit/View.h"

#include "engine/Component.h"

#include <optional>
#include <string>
#include <vector>

namespace qv::test {

class PageHost : public IManuscriptStateHost {
public:
    engine::Component* runner = nullptr;
    MainView* view = nullptr;
    StagePreview* stage = nullptr;

    engine::Component* RoutineRunner() override { return runner; }
    void RaisePageEvent(const std::string& name, const engine::Json& arguments) override {
        viewkit::View* v = view ? view->GetView() : nullptr;
        if (!v) return;
        std::vector<viewkit::View::EventArg> args;
        // Strings go as they are, since dump would put quotes around them; other values go as JSON
        // text, so true becomes "true".
        for (const auto& a : arguments) args.emplace_back(a.is_string() ? a.get<std::string>() : a.dump());
        v->TriggerEvent(name, args);
    }
    void RaiseAudioSessionChanged(const std::string&) override {}
    void SetScreenAwake(bool) override {}
    // Finishes on its first step, so a caller waiting on it goes on.
    engine::Routine UnloadUnusedAssets() override { co_return; }
    void CollectMemory() override {}
    void ClearPreviewTexture() override {}
    void TogglePreview(bool on) override { stage->TogglePreviewRenderer(on); }
    void SetPreviewActive(bool active) override { stage->TogglePreviewDisplay(active); }
    void ResetPostProcessing(Manuscript&) override {}
    void CaptureThumbnail(AspectRatio aspect, int width, int height, ThumbnailCallback onDone) override {
        // The callback is copied into the lambda, so a later answer still reaches it. No file
        // becomes an empty optional.
        stage->capture->CaptureThumbnail(aspect, width, height, [onDone](std::shared_ptr<FileContainer> file) {
            onDone(file ? std::optional<std::string>(file->GetFilePath()) : std::nullopt);
        });
    }
    bool HasFileDialog() const override { return false; }
    // Answers at once with empty strings, so no caller is left waiting.
    void OpenFileDialog(const std::string&, const std::vector<std::string>&, DialogCallback onDone) override { onDone("", ""); }
};

} // namespace qv::test
