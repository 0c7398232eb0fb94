#pragma once
// The base of photo-booth renderers: booth content (a template object from an address, or given)
// and avatar metadata go in, a render texture comes out through an operation a routine waits on.
// The rendering step itself belongs to each implementation. Main thread only.
#include "engine/Color.h"
#include "engine/Component.h"
#include "engine/Matrix4x4.h"
#include "engine/Ref.h"
#include "engine/Routine.h"
#include "engine/Vector3.h"

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {
class Camera;
class Object;
class RenderTexture;
class Transform;
} // namespace engine

namespace qv {

class DovinaAssetRequest;
class DovinaMetadata;

class DovinaBoothRenderer : public engine::Component {
public:
    static constexpr const char* SLOT_PREFIX = "dovina_slot_";
    static constexpr const char* MAIN_CAMERA_NAME = "main_camera";

    using Characters = std::vector<std::shared_ptr<DovinaMetadata>>;
    using Result = std::shared_ptr<engine::RenderTexture>;

    class RenderOperation : public std::enable_shared_from_this<RenderOperation> {
    public:
        // A content request that has not finished after this long completes without an image.
        static constexpr double ContentTimeoutSeconds = 120.0;

        virtual ~RenderOperation();
        RenderOperation(const RenderOperation&) = delete;
        RenderOperation& operator=(const RenderOperation&) = delete;

        // Made and started at once, on the renderer's routines.
        template <class T, class... A>
        static std::shared_ptr<T> StartWithURL(DovinaBoothRenderer* renderer, std::string url, std::string metadataOverride,
                                               Characters characters, engine::Color backgroundColor, int size, A&&... args) {
            auto op = std::make_shared<T>(std::forward<A>(args)...);
            op->BeginWithURL(renderer, std::move(url), std::move(metadataOverride), std::move(characters), backgroundColor, size);
            return op;
        }
        template <class T, class... A>
        static std::shared_ptr<T> StartWithContent(DovinaBoothRenderer* renderer, engine::Object* content, std::string metadataOverride,
                                                   Characters characters, engine::Color backgroundColor, int size,
                                                   bool destroyWhenCreated, A&&... args) {
            auto op = std::make_shared<T>(std::forward<A>(args)...);
            op->BeginWithContent(renderer, content, std::move(metadataOverride), std::move(characters), backgroundColor, size,
                                 destroyWhenCreated);
            return op;
        }

        // The wait-object side: a routine waiting on it stays suspended until it completes.
        bool keepWaiting() const { return !isComplete; }

        bool isComplete = false;
        Result result;
        std::function<void(float)> OnProgressCallback;
        engine::Ref<DovinaBoothRenderer> renderer;

        virtual engine::Routine RenderWithURL(std::string url, std::string metadataOverride, Characters characters,
                                              engine::Color backgroundColor, int size);
        virtual engine::Routine RenderContent(engine::Object* content, std::string overrideMetadatas, Characters characters,
                                              engine::Color backgroundColor, int size, bool destroyWhenCreated,
                                              std::function<void(Result)> callback, std::function<void(float)> progressCallback) = 0;
        virtual void OnComplete(Result value);
        void OnProgress(float progress);
        // Releases the content fetched from an address, once.
        virtual void Dispose();

        // The content request, while one is held.
        const std::shared_ptr<DovinaAssetRequest>& Request() const { return _request; }

    protected:
        RenderOperation() = default;

    private:
        void BeginWithURL(DovinaBoothRenderer* owner, std::string url, std::string metadataOverride, Characters characters,
                          engine::Color backgroundColor, int size);
        void BeginWithContent(DovinaBoothRenderer* owner, engine::Object* content, std::string metadataOverride, Characters characters,
                              engine::Color backgroundColor, int size, bool destroyWhenCreated);
        static engine::Routine RunWithURL(std::shared_ptr<RenderOperation> self, std::string url, std::string metadataOverride,
                                          Characters characters, engine::Color backgroundColor, int size);
        static engine::Routine RunContent(std::shared_ptr<RenderOperation> self, engine::Ref<engine::Object> content,
                                          std::string metadataOverride, Characters characters, engine::Color backgroundColor, int size,
                                          bool destroyWhenCreated);
        void Run(engine::Routine routine);

        std::shared_ptr<DovinaAssetRequest> _request;
        bool released_ = false;
    };

    // Metadata objects of a JSON array; an empty list for anything else. An element that cannot be
    // mapped ends the list there (the reason logged).
    static std::vector<std::shared_ptr<DovinaMetadata>> LoadOverrideMetadatas(const std::string& metadataOverride);
    // The factor for the camera's field of view at which the target's skinned meshes just fit.
    static float FindBestFitScale(engine::Transform& target, const engine::Camera& camera);
    static bool IsFullyVisible(const std::array<engine::Vector3, 8>& boundsCorners, const engine::Matrix4x4& worldToProjectionMatrix);
};

} // namespace qv
