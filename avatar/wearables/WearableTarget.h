#pragma once
// One part of a worn item to bind: an object of the instance and the object of the template it
// was made from (null when the template has no part there). Lives within one call.
namespace engine {
class Object;
}

namespace qv {

struct WearableTarget {
    engine::Object* instance = nullptr;
    engine::Object* templatePart = nullptr;
};

} // namespace qv
