/*
 * Saves a transform's local position, rotation and scale, optionally sets them to identity, and
 * writes them back on the first Dispose. A null transform records nothing.
 */
#include "avatar/stores/TransformStore.h"

namespace qv {

TransformStore::TransformStore(engine::Transform* aTransform, bool resetTransform) : m_Transform(aTransform) {
    if (aTransform == nullptr) return;
    originalPosition = aTransform->LocalPosition();
    originalRotation = aTransform->LocalRotation();
    originalScale = aTransform->LocalScale();
    if (resetTransform) {
        aTransform->SetLocalRotation(engine::Quaternion::Identity());
        aTransform->SetLocalScale(engine::Vector3(1, 1, 1));
        aTransform->SetLocalPosition(engine::Vector3(0, 0, 0));
    }
}

// By now a derived part is already destroyed, so only this class's restore can run; a subclass
// must close its own state in its own destructor.
TransformStore::~TransformStore() { TransformStore::Dispose(); }

void TransformStore::Dispose() {
    if (closed_) return;
    closed_ = true;
    if (engine::Transform* t = m_Transform.Get()) {
        t->SetLocalPosition(originalPosition);
        t->SetLocalRotation(originalRotation);
        t->SetLocalScale(originalScale);
    }
}

} // namespace qv
