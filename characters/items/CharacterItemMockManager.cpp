#include "characters/items/CharacterItemMockManager.h"

#include "engine/Resources.h"

namespace qv {

void CharacterItemMockManager::Awake() {
    IsUnloadingContent = false;
    SetIsLoadingContent(true);
    IsJSONContentReady = true;
    if (auto items = engine::Resources::LoadJson(kItemsResource); items && items->is_object()) items_ = std::move(*items);
    if (auto icons = engine::Resources::LoadJson(kIconsResource); icons && icons->is_object()) icons_ = std::move(*icons);
}

std::optional<std::string> CharacterItemMockManager::LoadSVG(const std::string&, const std::string&, bool variationIcon) {
    const auto svgs = icons_.find("svgs");
    if (svgs == icons_.end() || !svgs->is_object()) return std::nullopt;
    const auto text = svgs->find(variationIcon ? "variation" : "main");
    if (text == svgs->end() || !text->is_string()) return std::nullopt;
    return text->get<std::string>();
}

void CharacterItemMockManager::ContentReady(std::function<void(bool)> callback) {
    StartRoutine(AfterFrames([callback = std::move(callback)] {
        if (callback) callback(true);
    }));
}

void CharacterItemMockManager::WaitForItems(std::function<void(const engine::Json&)> callback) {
    const engine::Ref<CharacterItemMockManager> self(this);
    StartRoutine(AfterFrames([self, callback = std::move(callback)] {
        const CharacterItemMockManager* mock = self.Get();
        if (callback) callback(mock ? mock->items_ : engine::Json::object());
    }));
}

engine::Routine CharacterItemMockManager::AfterFrames(std::function<void()> then) {
    for (int i = 0; i < kWaitFrames; ++i) co_await engine::NextFrame{};
    then();
}

} // namespace qv
