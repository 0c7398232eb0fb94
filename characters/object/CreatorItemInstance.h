#pragma once
// A copy of a creator item's loaded tree with its renderers: the content copy carries only the
// components of the reader's registry, so the meshes and materials are carried over here.
namespace engine {
class Object;
}

namespace qv {

class CCItem;

class CreatorItemInstance {
public:
    // Null when the item is not loaded.
    static engine::Object* Create(CCItem& item);
};

} // namespace qv
