#pragma once
// The creator's stage as an engine component, so that the character library can keep it by weak
// handle across the frames of a listing. It owns the stage and forwards to it.
#include "creator/CharacterCreatorPreview.h"

#include "host/startup/ICreatorStage.h"

#include "engine/Component.h"

#include <memory>

namespace qv {

class CreatorStageHandle : public engine::Component, public ICreatorStage {
public:
    void SetStage(std::unique_ptr<CharacterCreatorPreview> stage) { stage_ = std::move(stage); }
    CharacterCreatorPreview* Stage() const { return stage_.get(); }

    void SetBackgroundColor(float r, float g, float b, float a) override {
        if (stage_) stage_->SetBackgroundColor(RGBAColor(r, g, b, a));
    }
    void Show() override {
        if (stage_) stage_->Show();
    }
    void Hide() override {
        if (stage_) stage_->Hide();
    }
    bool IsShown() const override { return stage_ && stage_->IsShown(); }
    void OnDestroy() override { stage_.reset(); }

private:
    std::unique_ptr<CharacterCreatorPreview> stage_;
};

} // namespace qv
