#pragma once
// A component that turns an avatar description into a live avatar: it gets a metadata from its
// source (LoadMetadata), waits for the avatar initializer, makes the avatar object (a copy of the
// base body named "Dovina Context" under this object, or this object itself with Inplace), adds
// the context, initialises it and applies the metadata. Every wait has a time-out; a failure
// (no initializer, a failed initializer, no base body, a time-out) ends the start-up with
// LoadError set and OnFailed raised instead of waiting for ever. Main thread only.
#include "avatarclient/metadata/DovinaMetadata.h"
#include "engine/Component.h"
#include "engine/Ref.h"
#include "engine/Routine.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace qv {

class DovinaContext;

class DovinaCharacterLoaderBase : public engine::Component {
public:
    using MetadataCallback = std::function<void(std::unique_ptr<DovinaMetadata>)>;
    // The longest the start-up waits for its source, the initializer and the avatar's content.
    static constexpr double kMaxWaitSeconds = 600.0;
    // Each of the three waits' limit; past it the start-up fails.
    double maxWaitSeconds = kMaxWaitSeconds;

    bool Inplace = false;
    bool editMode = false;
    // The avatar is a baked context: merged after every full update and under the level of detail.
    bool baked = false;
    std::function<void()> OnInitialized;
    std::function<void()> ContextCreated;
    std::function<void(const std::string&)> OnFailed;

    DovinaContext* Context() const;
    bool IsInitialized() const { return isInitialized_; }
    const std::optional<std::string>& LoadError() const { return loadError_; }

    void Start() override;

protected:
    // Not called by the start-up; for loaders that want to look at what their source gave.
    virtual void OnMetadataLoaded(const DovinaMetadata*) {}
    // Ends by passing a metadata, or none, to the callback.
    virtual engine::Routine LoadMetadata(MetadataCallback callback) = 0;
    virtual void OnBeginInitialize(const DovinaMetadata*) {}
    virtual void OnContextCreated(DovinaContext& context);
    virtual void OnEndInitialize(const DovinaMetadata* metadata);

private:
    static engine::Routine Initialize(engine::Ref<DovinaCharacterLoaderBase> self);
    void Fail(const std::string& why);

    engine::Ref<DovinaContext> context_;
    bool isInitialized_ = false;
    std::optional<std::string> loadError_;
};

} // namespace qv
