// A scene instance's handle: live while the instance is, null from its destruction on, and safe to
// read once the instance's memory is gone.
#include "content/SceneInstance.h"
#include "content/SceneInstanceRef.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

TEST(SceneInstanceRef, ReadsNullOnceTheInstanceIsDestroyedOrFreed) {
    auto scene = std::make_unique<SceneInstance>(nullptr, ResourceType::Scene, nullptr, nullptr);
    const SceneInstanceRef handle = scene->GetHandle();
    const SceneInstanceRef copy = handle;
    EXPECT_EQ(handle.Get(), scene.get());
    EXPECT_TRUE(copy);
    scene->Destroy();
    EXPECT_EQ(handle.Get(), nullptr) << "from the destruction on";
    EXPECT_FALSE(copy);
    scene.reset();
    EXPECT_EQ(handle.Get(), nullptr) << "and after the memory went";

    auto freed = std::make_unique<SceneInstance>(nullptr, ResourceType::Scene, nullptr, nullptr);
    const SceneInstanceRef orphan = freed->GetHandle();
    freed.reset();
    EXPECT_EQ(orphan.Get(), nullptr) << "freed without Destroy";
    EXPECT_FALSE(SceneInstanceRef());
}

} // namespace
} // namespace qv
