#pragma once
// Destroy helpers that give back nullptr, so callers write `obj = ExtensionMethods::Destroy(obj);`.
#include "engine/Object.h"

namespace qv {

class ExtensionMethods {
public:
    // Destroys the object at the end of the frame when it still exists.
    static engine::Object* Destroy(engine::Object* object);
};

} // namespace qv
