#pragma once
// The load record of the manuscript being opened: made by the Open state, carried by the content
// loads of its instructions, advanced by the manuscript and the library.
#include "content/ILoadedManuscript.h"
#include "engine/Json.h"
#include "engine/Ref.h"

#include <cstdint>
#include <functional>
#include <string>

namespace qv {

enum class ManuscriptLoadingState {
    ManuscriptInactive = 0,
    ManuscriptLoading = 1,
    ManuscriptActive = 2,
    ManuscriptUnloading = 3,
    ManuscriptUnloaded = 4
};

class ManuscriptLoadState {
public:
    using Callback = std::function<void(const engine::Json&)>;

    ManuscriptLoadState() = default;
    ManuscriptLoadState(std::string id, ILoadedManuscript* owner);

    std::string manuscriptID;
    engine::Ref<ILoadedManuscript> manuscript;
    bool isUnloaded = false;
    bool isLoaded = false;
    ManuscriptLoadingState state = ManuscriptLoadingState::ManuscriptInactive;

    // Active: the activated callback gets the manuscript's page form, then the record counts as
    // loaded. Unloading and Unloaded mark it unloaded (Unloaded tells its callback first).
    void SetState(ManuscriptLoadingState newState);

    void SetManuscriptActivatedCallback(Callback callback) { ManuscriptActivated = std::move(callback); }
    void SetManuscriptUnloadedCallback(Callback callback) { ManuscriptUnloaded = std::move(callback); }
    // How far the opening has come: instructions made ready of the total.
    using ProgressCallback = std::function<void(std::int32_t done, std::int32_t total)>;
    void SetProgressCallback(ProgressCallback callback) { Progress = std::move(callback); }
    void ReportProgress(std::int32_t done, std::int32_t total) const {
        if (Progress) Progress(done, total);
    }

    ManuscriptLoadingState GetState() const { return state; }
    const std::string& GetManuscriptID() const { return manuscriptID; }
    bool IsManuscriptLoaded() const { return isLoaded; }
    bool IsManuscriptUnloaded() const { return isUnloaded; }

private:
    Callback ManuscriptActivated;
    Callback ManuscriptUnloaded;
    ProgressCallback Progress;
};

} // namespace qv
