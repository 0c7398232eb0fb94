#pragma once
#include <functional>
#include <utility>

namespace qv {

// Runs its closing action once: on Dispose, or when it goes out of scope.
class DovinaDisposableScope {
public:
    DovinaDisposableScope() = default;
    explicit DovinaDisposableScope(std::function<void()> close) : close_(std::move(close)) {}
    DovinaDisposableScope(DovinaDisposableScope&& other) noexcept : close_(std::exchange(other.close_, {})) {}
    DovinaDisposableScope& operator=(DovinaDisposableScope&& other) noexcept {
        if (this != &other) {
            Dispose();
            close_ = std::exchange(other.close_, {});
        }
        return *this;
    }
    DovinaDisposableScope(const DovinaDisposableScope&) = delete;
    DovinaDisposableScope& operator=(const DovinaDisposableScope&) = delete;
    ~DovinaDisposableScope() { Dispose(); }

    void Dispose() {
        if (auto close = std::exchange(close_, {})) close();
    }
    bool IsOpen() const { return static_cast<bool>(close_); }

private:
    std::function<void()> close_;
};

} // namespace qv
