/*
 * Skips null and already destroyed objects; the rest go to their own scene.
 */
#include "host/helpers/ExtensionMethods.h"

#include "engine/Scene.h"

namespace qv {

engine::Object* ExtensionMethods::Destroy(engine::Object* object) {
    if (object && !object->IsDestroyed()) object->GetScene().Destroy(object);
    return nullptr;
}

} // namespace qv
