#include "engine/Animation.h"

#include "engine/Object.h"
#include "engine/Time.h"

namespace engine {

bool Animation::Play() {
    if (!clip_) return false;
    playing_ = true;
    time_ = 0.0f;
    Sample(0.0f);
    return true;
}

void Animation::Sample(float time) {
    if (clip_) clip_->SampleAnimation(GetTransform(), time);
}

void Animation::Start() {
    if (playAutomatically_) Play();
}

void Animation::Update() {
    if (!playing_ || !clip_) return;
    time_ += Time::DeltaTime();
    Sample(time_);
    // A clip that neither loops nor holds stops at its end, on its last pose.
    if (!clip_->IsLooping() && clip_->GetWrapMode() == WrapMode::Once && time_ >= clip_->Length()) playing_ = false;
}

} // namespace engine
