/*
 * Start launches Initialize, one routine that runs the whole start-up in order and calls the
 * subclass through the virtual hooks between the steps. A null metadata is not a failure: the
 * avatar is made and nothing is applied to it. Each timed wait has a Deadline of its own and polls
 * once a frame; running out of time goes through Fail and leaves the routine. The routine is
 * static and holds the loader by Ref, so that after a wait it can notice the component is gone and
 * stop without touching it.
 */
#include "avatar/loaders/DovinaCharacterLoaderBase.h"

// The baked context's header reads renderers through handles it only declares.
#include "engine/Renderer.h"
#include "avatar/periphery/DovinaBakedContext.h"
#include "avatar/context/DovinaContext.h"
#include "avatar/body/DovinaInitializer.h"
#include "avatarclient/helpers/RoutineExtensions.h"
#include "engine/Log.h"
#include "engine/Object.h"
#include "engine/Renderer.h"
#include "engine/Scene.h"
#include "engine/Transform.h"

#include <chrono>

namespace qv {
namespace {

// Gathered on the first call and kept for the life of the program, so the address Initialize
// passes on stays valid.
const std::vector<DovinaPropertyFlag>& RoomProperties() {
    static const std::vector<DovinaPropertyFlag> flags = [] {
        std::vector<DovinaPropertyFlag> room;
        for (auto flag : DovinaMetadata::EditableProperties()) {
            const auto* attribute = DovinaMetadata::GetEditablePropertyAttribute(flag);
            if (attribute && attribute->group == DovinaPropertyGroupFlag::Room) room.push_back(flag);
        }
        return room;
    }();
    return flags;
}

// A point on the steady clock, which changes of the wall clock do not move. It is fixed at
// construction: with 600 seconds, Passed() turns true once more than 600 seconds have gone by
// since then.
struct Deadline {
    explicit Deadline(double seconds)
        : at(std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds))) {}
    std::chrono::steady_clock::time_point at;
    bool Passed() const { return std::chrono::steady_clock::now() > at; }
};

} // namespace

DovinaContext* DovinaCharacterLoaderBase::Context() const { return context_.Get(); }

void DovinaCharacterLoaderBase::Start() { StartRoutine(Initialize(engine::Ref<DovinaCharacterLoaderBase>(this))); }

void DovinaCharacterLoaderBase::OnContextCreated(DovinaContext&) {
    if (ContextCreated) ContextCreated();
}

// The flag is set before the event, so a listener that asks IsInitialized() gets true. An override
// has to call this one, or neither happens.
void DovinaCharacterLoaderBase::OnEndInitialize(const DovinaMetadata*) {
    isInitialized_ = true;
    if (OnInitialized) OnInitialized();
}

// The reason is stored before the event is raised, so LoadError() already holds it inside the
// listener.
void DovinaCharacterLoaderBase::Fail(const std::string& why) {
    loadError_ = why;
    engine::Log::Error("[DovinaCharacterLoader] " + why);
    if (OnFailed) OnFailed(why);
}

engine::Routine DovinaCharacterLoaderBase::Initialize(engine::Ref<DovinaCharacterLoaderBase> self) {
    if (!self) co_return;
    // The metadata is handed on as a shared pointer: the operation's callback is copyable.
    using Shared = std::shared_ptr<DovinaMetadata>;
    DovinaCharacterLoaderBase* loader = self.Get();
    auto operation = RoutineExtensions::StartRoutine<Shared>(*loader, [loader](std::function<void(Shared)> done) {
        return loader->LoadMetadata([done](std::unique_ptr<DovinaMetadata> value) { done(Shared(std::move(value))); });
    });
    const Deadline sourceDeadline(self->maxWaitSeconds);
    while (self && !operation->isCompleted) {
        if (sourceDeadline.Passed()) break;
        co_await engine::NextFrame{};
    }
    // A destroyed loader ends silently, with no error and no event.
    if (!self) co_return;
    // The loop ends both on completion and on the deadline; isCompleted tells them apart, so a
    // result that came in the last frame still counts.
    if (!operation->isCompleted) {
        self->Fail("the avatar description did not come in time");
        co_return;
    }
    // Kept in the routine's own frame, which holds it alive through the waits below; the hooks and
    // WaitApplyMetadata get only a raw pointer.
    std::shared_ptr<DovinaMetadata> metadata = std::move(operation->Value);
    self->OnBeginInitialize(metadata.get());

    DovinaInitializer* initializer = DovinaInitializer::Instance(self->GetScene());
    // Held by Ref because the initializer too can vanish during the wait.
    engine::Ref<DovinaInitializer> initializerRef(initializer);
    const Deadline initializerDeadline(self->maxWaitSeconds);
    while (self && initializerRef && !initializerRef->IsInitialized() && !initializerRef->InitializationError()) {
        if (initializerDeadline.Passed()) break;
        co_await engine::NextFrame{};
    }
    if (!self) co_return;
    if (!initializerRef || !initializerRef->IsInitialized()) {
        // The initializer's own error is preferred; the general text covers a time-out and an
        // initializer that is missing or gone.
        self->Fail(initializerRef && initializerRef->InitializationError() ? *initializerRef->InitializationError()
                                                                           : std::string("the avatar kit's initializer did not finish"));
        co_return;
    }

    engine::Object* avatar = &self->GetObject();
    if (!self->Inplace) {
        avatar = DovinaInitializer::InstantiateBaseModel(self->GetScene(), &self->GetTransform());
        if (avatar == nullptr) {
            self->Fail("the avatar kit has no base body");
            co_return;
        }
        avatar->SetName(DovinaContext::kContextObjectName);
        avatar->SetActive(true);
    }
    DovinaContext* context = self->baked ? avatar->AddComponent<DovinaBakedContext>() : avatar->AddComponent<DovinaContext>();
    // The order matters: editMode and the disabled room properties are in place before Initialize,
    // and context_ before OnContextCreated, so a listener that calls Context() gets this context,
    // though no metadata is applied yet.
    context->editMode = self->editMode;
    self->context_ = context;
    context->SetDisableProperties(true, &RoomProperties());
    context->Initialize(nullptr);
    self->OnContextCreated(*context);

    if (metadata) {
        // The returned function says true while there is still something to wait for. An empty one
        // leaves nothing to poll, and a single frame passes instead.
        std::function<bool()> wait = context->WaitApplyMetadata(metadata.get());
        if (wait) {
            const Deadline contentDeadline(self->maxWaitSeconds);
            bool late = false;
            while (self && wait()) {
                if (contentDeadline.Passed()) {
                    late = true;
                    break;
                }
                co_await engine::NextFrame{};
            }
            if (!self) co_return;
            if (late) {
                // The avatar object is not removed here: Context() can still return it while
                // IsInitialized() stays false.
                self->Fail("the avatar's content did not come in time");
                co_return;
            }
        } else {
            co_await engine::NextFrame{};
        }
    } else {
        co_await engine::EndOfFrame{};
    }
    if (!self) co_return;
    self->OnEndInitialize(metadata.get());
}

} // namespace qv
