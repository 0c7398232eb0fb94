#pragma once
// Turns a user-made character data file that ships with the application into an actor record.
// The content id is derived from the file's name, so references to the character survive a
// restart.
#include "characters/data/CharacterReference.h"
#include "content/ContentBase.h"
#include "content/ContentLoadCommand.h"

#include <memory>
#include <string>

namespace qv {

class LoadCustomCharacterCommand : public ContentLoadCommand<ContentBase> {
public:
    // A missing or invalid character data file leaves the command without a character.
    LoadCustomCharacterCommand(FileHandlePtr file, FileHandlePtr thumbnail, ContentLocation location,
                               LoadPriority priority = LoadPriority::Normal);

    std::shared_ptr<CharacterReference> character;

    // A GUID in its 36-character form, the same for every file of that name.
    static std::string StableCharacterID(const IFileHandle& file);

    // Reports (id, ActorContent or none, Bundle) when the constructor found a character; a
    // template without a voice gives no record.
    engine::Routine LoadContent() override;

private:
    static engine::Routine Run(LoadCustomCharacterCommand* self);
};

} // namespace qv
