#pragma once
// A weak handle to a live scene instance, for whoever keeps the scene across frames while the
// content database owns it: Get() is null from the moment the instance is destroyed, and stays
// safe once its memory is gone.
#include <memory>

namespace qv {

class SceneInstance;

class SceneInstanceRef {
public:
    SceneInstanceRef() = default;
    explicit SceneInstanceRef(std::weak_ptr<SceneInstance* const> alive) : alive_(std::move(alive)) {}

    SceneInstance* Get() const {
        const std::shared_ptr<SceneInstance* const> alive = alive_.lock();
        return alive ? *alive : nullptr;
    }
    SceneInstance* operator->() const { return Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    void Reset() { alive_.reset(); }

private:
    std::weak_ptr<SceneInstance* const> alive_;
};

} // namespace qv
