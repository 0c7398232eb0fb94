#pragma once
// Writes character data files (".qcd") of custom characters from the built-in actors' simple
// skinned shapes: the template, the combined body with its bones, the head and the body's atlas.
#include "tools/builtin_content/HumanoidActor.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qv::tools {

struct CustomCharacterSpec {
    std::string id = "00000000-0000-4000-8000-000000000001";
    std::string name = "Zoe";
    std::string gender = "female";
    std::string voiceId = "voice.calyra.en-us";  // empty: the template has no voice
    std::string voiceVariation = "default";
    bool baked = true;                            // false: the template chunk only
    std::string type = "Quorvane";                // "Dovina": an avatar-platform character
    ActorLook look;                               // the shapes and colours
    // A JSON merge patch over the template (a null member removes the key): the templates of old
    // files (a Base64 "icon", old voice entries, no "type").
    engine::Json templatePatch = engine::Json::object();
};

// A look of the built-in female character's shapes.
ActorLook CustomCharacterLook();

// The template JSON the file carries.
engine::Json CustomCharacterTemplate(const CustomCharacterSpec& spec);

std::vector<std::uint8_t> CustomCharacterFile(const CustomCharacterSpec& spec);

} // namespace qv::tools
