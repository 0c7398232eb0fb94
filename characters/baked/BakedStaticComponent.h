#pragma once
// The static parts of a baked character (eyes, teeth and tongue, accessories): the first mesh of
// each type in the chunk, hung on the bone its sub-element names.
#include "characters/baked/BakedPartContext.h"
#include "characters/data/CharacterParts.h"
#include "engine/Ref.h"

#include <memory>
#include <string>
#include <vector>

namespace qv {

class BakedStaticComponent {
public:
    BakedStaticComponent(BakedPartContext& context, CharacterParts part, const QCDFileFormat::DataRepresentation& chunk);

    bool Validate() const { return valid_; }
    bool IsUpdated() const { return updated_; }
    // Places every object at its bone and shows it; a bone the skeleton lacks throws BakedCharacterError.
    void Update(BakedPartContext& context);

    CharacterParts Part() const { return part_; }
    std::vector<engine::Object*> StaticObjects() const;

private:
    struct StaticObject {
        engine::Ref<engine::Object> object;
        std::string bone;
    };
    CharacterParts part_;
    bool valid_ = false;
    bool updated_ = false;
    std::vector<StaticObject> staticGOs_;
};

} // namespace qv
