#pragma once
// The creator item catalogue as far as start-up uses it, until the creator subsystem lands.
#include "host/startup/EmptyCatalogue.h"

namespace qv {

class CCItem;

class CharacterItemManager : public EmptyCatalogue<CCItem> {
public:
    CharacterItemManager() : EmptyCatalogue("CharacterItemManager") {}

    void Initialize(ProgressCallback progressCallback, std::function<void()> contentReadyCallback, bool editorMode);
    void ListenForContentAdded(ContentBase*) {}
    void ListenForContentRemoved(const std::string&) {}
};

} // namespace qv
