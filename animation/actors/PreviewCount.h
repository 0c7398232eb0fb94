#pragma once
// Counts a running command preview in the animation manager's NumberOfPreviewsBeingSet for as long
// as it lives, also when the preview routine is stopped half-way.
namespace qv {

class PreviewCount {
public:
    PreviewCount();
    ~PreviewCount();
    PreviewCount(const PreviewCount&) = delete;
    PreviewCount& operator=(const PreviewCount&) = delete;
};

} // namespace qv
