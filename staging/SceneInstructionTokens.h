#pragma once
// Small readers of the scene instruction's JSON tokens, shared by its source files.
#include "content/CameraBehaviour.h"
#include "engine/Json.h"
#include "staging/DefaultCameraBehaviour.h"
#include "staging/FrontFacingBehaviour.h"
#include "staging/FrontLockedBehaviour.h"

#include <memory>
#include <string>

namespace qv::scene_tokens {

// The "id" of a token as text: a string as it is, any other value in its JSON form; empty without one.
inline std::string IdOf(const engine::Json& token) {
    if (!token.is_object()) return {};
    auto id = token.find("id");
    if (id == token.end() || id->is_null()) return {};
    return id->is_string() ? id->get<std::string>() : id->dump();
}

inline bool HasId(const engine::Json& token) {
    if (!token.is_object()) return false;
    auto id = token.find("id");
    return id != token.end() && !id->is_null();
}

inline const engine::Json* Member(const engine::Json& object, const char* name) {
    if (!object.is_object()) return nullptr;
    auto it = object.find(name);
    return it == object.end() || it->is_null() ? nullptr : &*it;
}

inline std::unique_ptr<DefaultCameraBehaviour> BehaviourFor(CameraBehaviourTypes type) {
    switch (type) {
    case CameraBehaviourTypes::FrontFacing: return std::make_unique<FrontFacingBehaviour>();
    case CameraBehaviourTypes::FrontLocked: return std::make_unique<FrontLockedBehaviour>();
    default: return std::make_unique<DefaultCameraBehaviour>();
    }
}

} // namespace qv::scene_tokens
