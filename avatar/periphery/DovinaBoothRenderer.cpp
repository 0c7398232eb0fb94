/*
 * Runs booth renders as coroutines on a renderer component and holds helpers for metadata
 * overrides and camera framing. An operation starts from an address, whose content is requested
 * and awaited first, or from an object at hand; both ways lead into RenderContent. The outcome
 * arrives through OnComplete, and a null result also stands for a failed start or content that did
 * not load. The operation keeps its asset request until Dispose, which the destructor calls as
 * well.
 */
#include "avatar/periphery/DovinaBoothRenderer.h"

#include "avatarclient/requests/DovinaAssetRequest.h"
#include "avatarclient/metadata/DovinaMetadata.h"
#include "engine/Camera.h"
#include "engine/JsonParse.h"
#include "engine/Log.h"
#include "engine/Object.h"
#include "engine/Renderer.h"
#include "engine/Texture.h"
#include "engine/Time.h"
#include "engine/Transform.h"
#include "engine/Vector4.h"

#include <algorithm>
#include <exception>

namespace qv {

using engine::Vector3;
using engine::Vector4;

DovinaBoothRenderer::RenderOperation::~RenderOperation() { Dispose(); }

void DovinaBoothRenderer::RenderOperation::Run(engine::Routine routine) {
    DovinaBoothRenderer* owner = renderer.Get();
    // A routine that cannot start would never report back, so the operation completes with null
    // here and whoever waits on isComplete is let go.
    if (!owner || !owner->StartRoutine(std::move(routine))) {
        engine::Log::Warning("Booth render operation could not start: no active renderer");
        OnComplete(nullptr);
    }
}

void DovinaBoothRenderer::RenderOperation::BeginWithURL(DovinaBoothRenderer* owner, std::string url, std::string metadataOverride,
                                                        Characters characters, engine::Color backgroundColor, int size) {
    renderer = engine::Ref<DovinaBoothRenderer>(owner);
    // shared_from_this requires that a shared_ptr already owns the operation when either Begin
    // method is called.
    Run(RunWithURL(shared_from_this(), std::move(url), std::move(metadataOverride), std::move(characters), backgroundColor, size));
}

void DovinaBoothRenderer::RenderOperation::BeginWithContent(DovinaBoothRenderer* owner, engine::Object* content,
                                                            std::string metadataOverride, Characters characters,
                                                            engine::Color backgroundColor, int size, bool destroyWhenCreated) {
    renderer = engine::Ref<DovinaBoothRenderer>(owner);
    Run(RunContent(shared_from_this(), engine::Ref<engine::Object>(content), std::move(metadataOverride), std::move(characters),
                   backgroundColor, size, destroyWhenCreated));
}

// The self parameter lives in the coroutine frame and keeps the operation alive while
// RenderWithURL, which works on its members, is suspended.
engine::Routine DovinaBoothRenderer::RenderOperation::RunWithURL(std::shared_ptr<RenderOperation> self, std::string url,
                                                                 std::string metadataOverride, Characters characters,
                                                                 engine::Color backgroundColor, int size) {
    // Awaited as a named routine: GCC 12 destroys temporaries of a co_await expression twice.
    engine::Routine work = self->RenderWithURL(std::move(url), std::move(metadataOverride), std::move(characters), backgroundColor, size);
    co_await work;
}

engine::Routine DovinaBoothRenderer::RenderOperation::RunContent(std::shared_ptr<RenderOperation> self,
                                                                 engine::Ref<engine::Object> content, std::string metadataOverride,
                                                                 Characters characters, engine::Color backgroundColor, int size,
                                                                 bool destroyWhenCreated) {
    // The callbacks hold the operation weakly, so storing them does not prolong its life; once it
    // is gone they do nothing.
    std::weak_ptr<RenderOperation> weak = self;
    engine::Routine work = self->RenderContent(
        content.Get(), std::move(metadataOverride), std::move(characters), backgroundColor, size, destroyWhenCreated,
        [weak](Result value) {
            if (auto op = weak.lock()) op->OnComplete(std::move(value));
        },
        [weak](float progress) {
            if (auto op = weak.lock()) op->OnProgress(progress);
        });
    co_await work;
}

engine::Routine DovinaBoothRenderer::RenderOperation::RenderWithURL(std::string url, std::string metadataOverride,
                                                                    Characters characters, engine::Color backgroundColor, int size) {
    // The content is a scene object, so it is asked for as a template object.
    try {
        _request = DovinaAssetRequest::Create(url, DovinaAssetRequest::AssetType::TemplateObject);
    } catch (const std::exception& e) {
        // A refused address leaves no request, so the wait is skipped and the operation ends with
        // null below.
        engine::Log::Warning(std::string("Booth content address refused: ") + e.what());
        _request.reset();
    }
    released_ = false;
    if (_request) {
        const double deadline = engine::Time::RealtimeSinceStartup() + ContentTimeoutSeconds;
        // The local copy keeps the request alive if Dispose clears _request during the wait. The
        // checks after the loop read the member again, so a disposed operation completes with
        // null, as does one that reaches the deadline.
        std::shared_ptr<DovinaAssetRequest> request = _request;
        while (request->keepWaiting() && engine::Time::RealtimeSinceStartup() < deadline) co_await engine::NextFrame{};
    }
    engine::Object* content = nullptr;
    if (_request && _request->isComplete() && _request->GetResult()) content = _request->GetResult()->LiveObject();
    if (!content) {
        OnComplete(nullptr);
        co_return;
    }
    engine::Log::Info(content->Name());
    std::weak_ptr<RenderOperation> weak = weak_from_this();
    engine::Routine work = RenderContent(
        content, std::move(metadataOverride), std::move(characters), backgroundColor, size, true,
        [weak](Result value) {
            if (auto op = weak.lock()) op->OnComplete(std::move(value));
        },
        [weak](float progress) {
            if (auto op = weak.lock()) op->OnProgress(progress);
        });
    co_await work;
}

void DovinaBoothRenderer::RenderOperation::OnComplete(Result value) {
    // The result is stored before the flag, so code that sees isComplete set finds the final
    // value.
    result = std::move(value);
    isComplete = true;
}

void DovinaBoothRenderer::RenderOperation::OnProgress(float progress) {
    if (OnProgressCallback) OnProgressCallback(progress);
}

// Releases a loaded result at most once. Clearing _request makes a second call, such as the
// destructor's after an explicit Dispose, return at once.
void DovinaBoothRenderer::RenderOperation::Dispose() {
    if (!_request) return;
    if (!released_ && _request->isComplete() && _request->GetResult()) {
        released_ = true;
        _request->GetResult()->SafeRelease();
    }
    _request.reset();
}

// Expects a JSON array and parses each element by itself. The first bad element ends the loop
// through the catch, but earlier ones are kept: good, bad, good gives a list of one. Empty text or
// a root that is not an array gives an empty list.
std::vector<std::shared_ptr<DovinaMetadata>> DovinaBoothRenderer::LoadOverrideMetadatas(const std::string& metadataOverride) {
    std::vector<std::shared_ptr<DovinaMetadata>> list;
    if (metadataOverride.empty()) return list;
    try {
        const engine::Json root = engine::ParseJson(metadataOverride);
        if (!root.is_array()) return list;
        for (const auto& element : root) {
            std::string error;
            std::unique_ptr<DovinaMetadata> metadata = DovinaMetadata::Parse(element.dump(), &error);
            if (!metadata) throw std::runtime_error(error.empty() ? "metadata could not be mapped" : error);
            list.push_back(std::move(metadata));
        }
    } catch (const std::exception& e) {
        engine::Log::Info(e.what());
    }
    return list;
}

// Builds the six clip planes from sums and differences of the matrix rows and needs every corner
// strictly inside all of them. For r3 + r0 the test is w + x > 0, so a corner with w = 2 and x =
// -1 passes, while x = -2 lies on the plane and fails. A plane without a direction counts as not
// visible.
bool DovinaBoothRenderer::IsFullyVisible(const std::array<Vector3, 8>& boundsCorners, const engine::Matrix4x4& m) {
    const Vector4 r0 = m.GetRow(0), r1 = m.GetRow(1), r2 = m.GetRow(2), r3 = m.GetRow(3);
    const Vector4 planes[6] = {r3 + r0, r3 - r0, r3 + r1, r3 - r1, r3 + r2, r3 - r2};
    for (const Vector4& p : planes) {
        const Vector3 n{p.x, p.y, p.z};
        const float length = n.Magnitude();
        if (length <= 0.0f) return false;
        for (const Vector3& corner : boundsCorners) {
            if ((Vector3::Dot(n, corner) + p.w) / length <= 0.0f) return false;
        }
    }
    return true;
}

// Returns the factor for the camera's field of view that frames the target's skinned meshes; the
// camera itself is not changed. Below 1 narrows the view, above 1 widens it.
float DovinaBoothRenderer::FindBestFitScale(engine::Transform& target, const engine::Camera& camera) {
    // Both corners start at the world origin, so the box includes that point as well as the
    // meshes.
    Vector3 lo = Vector3::Zero(), hi = Vector3::Zero();
    for (engine::SkinnedMeshRenderer* skmr : target.GetObject().GetComponentsInChildren<engine::SkinnedMeshRenderer>(false)) {
        if (!skmr->SharedMesh() || skmr->SharedMesh()->VertexCount() == 3) continue;
        skmr->SetUpdateWhenOffscreen(true);
        skmr->MeshForDrawing();
        const engine::Bounds b = skmr->WorldBounds();
        lo = Vector3::Min(lo, b.Min());
        hi = Vector3::Max(hi, b.Max());
    }
    const Vector3 s = hi - lo;
    const Vector3 up = Vector3::Up() * s.y;
    const std::array<Vector3, 4> bottom = {lo, lo + Vector3{0, 0, s.z}, lo + Vector3{s.x, 0, s.z}, lo + Vector3{s.x, 0, 0}};
    const std::array<Vector3, 8> corners = {bottom[0], bottom[1], bottom[2], bottom[3],
                                            bottom[0] + up, bottom[1] + up, bottom[2] + up, bottom[3] + up};

    const float f = camera.FieldOfView();
    const float a = camera.Aspect();
    const engine::Matrix4x4 view = camera.WorldToCameraMatrix();
    // Candidates use their own wide near and far range, so clipping by the camera's own depth
    // range matters only in the first check below.
    auto visibleAt = [&](float fov) { return IsFullyVisible(corners, engine::Matrix4x4::Perspective(fov, a, 0.001f, 1000.0f) * view); };

    float fov = f;
    if (IsFullyVisible(corners, camera.ProjectionMatrix() * view)) {
        // Narrows step by step and keeps the last view that still fits. From 30 degrees, if 30 /
        // 1.05 and 30 / 1.10 fit but 30 / 1.15 does not, fov is about 27.3 and the result about
        // 0.91. If the first step already fails, the result is 1.
        for (float k = 1.05f; k < 10.0f; k += 0.05f) {
            const float candidate = std::max(1.0f, f / k);
            if (!visibleAt(candidate)) break;
            fov = candidate;
        }
    } else {
        // Widens until the box first fits: from 30 degrees, a fit at k = 1.20 gives 36 and a
        // result of 1.2. If nothing fits, the last candidate stands, capped at 179.9 so the angle
        // stays below 180.
        for (float k = 1.05f; k < 10.0f; k += 0.05f) {
            fov = std::min(179.9f, f * k);
            if (visibleAt(fov)) break;
        }
    }
    return fov / f;
}

} // namespace qv
