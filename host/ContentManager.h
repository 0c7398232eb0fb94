#pragma once
// The content catalogue as far as start-up uses it, until the content subsystem's catalogue lands.
#include "host/BuildSetting.h"
#include "host/EmptyCatalogue.h"

namespace qv {

class ContentManager : public EmptyCatalogue<ContentBase> {
public:
    ContentManager() : EmptyCatalogue("ContentManager") {}

    static ContentManager* Instance();

    void Initialize(const BuildSetting& activeBuildSetting, ProgressCallback progressCallback,
                    std::function<void()> contentReadyCallback, bool editorMode);

    void Awake() override;
    void OnDestroy() override;
};

} // namespace qv
