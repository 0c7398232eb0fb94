#pragma once
// The description of one avatar: name and sex, one property per property flag (an asset path, a
// colour text and an optional placement), the face-shape weights and the bone deformations, with
// per-property dirty marks and the assets prepared for them. Read from and written as the
// platform's JSON document. Main thread only.
#include "avatarclient/requests/DovinaAssetPrepareOptions.h"
#include "avatarclient/requests/DovinaAssetPrepareRequest.h"
#include "avatarclient/requests/DovinaAssetRequest.h"
#include "avatarclient/metadata/DovinaBlendShapes.h"
#include "avatarclient/metadata/DovinaCustomizerFlag.h"
#include "avatarclient/metadata/DovinaEditablePropertyAttribute.h"
#include "avatarclient/metadata/DovinaModifierExpression.h"
#include "avatarclient/metadata/DovinaPropertyFlag.h"
#include "avatarclient/metadata/DovinaPropertyFlagMap.h"
#include "avatarclient/metadata/DovinaPropertyTransform.h"
#include "engine/Color.h"
#include "engine/Ref.h"
#include "engine/Vector3.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace engine {
class Object;
class Transform;
}

namespace qv {

class DovinaAssetPrepareRequests;
class IDovinaContent;
class IDovinaContentProvider;

class DovinaMetadata {
public:
    // Bounds on a document from outside: it is a few kilobytes in practice.
    static constexpr std::size_t kMaxDocumentBytes = 1u << 20;
    static constexpr int kMaxDocumentDepth = 16;
    static constexpr std::size_t kMaxTextLength = 4096;
    static constexpr std::size_t kMaxItems = 1024;

    enum class AssetPrepareState : std::int32_t { NotYet = 0, Progressing = 1, Ready = 2 };

    using PropertyTransform = DovinaPropertyTransform;
    using AssetPrepareOptions = DovinaAssetPrepareOptions;
    using AssetPrepareRequests = DovinaAssetPrepareRequests;

    class Property {
    public:
        std::string name;
        std::string value;
        std::string color = "FFFFFF";
        // Present only while it differs from the default (a copied one may equal it and reads the same).
        std::optional<PropertyTransform> transform;

        Property() = default;
        explicit Property(DovinaPropertyFlag flag);
        Property(std::string name_, std::string value_, std::string color_);

        // The flag named by name, ignoring case; None for an empty or unknown name.
        DovinaPropertyFlag Flag() const;
        const PropertyTransform& EffectiveTransform() const { return transform ? *transform : PropertyTransform::Default(); }
        bool EnableTransform() const { return EffectiveTransform().enabled; }
        engine::Vector3 Translate() const { return EffectiveTransform().translate; }
        engine::Vector3 Scale() const { return EffectiveTransform().scale; }
        void SetEnableTransform(bool enable);
        void SetTranslate(const engine::Vector3& translate);
        void SetScale(const engine::Vector3& scale);
        // Takes the other's value, colour and transform; true when any of them changed.
        bool SetValue(const Property& other);
        void Reset();
        std::string ToString() const { return name + " Property"; }

        static const std::vector<std::string>& PropertyNames();
        static const std::unordered_map<std::string, DovinaPropertyFlag>& PropertyMap();

    private:
        void DropDefaultTransform();
    };

    class BlendShapeItem {
    public:
        std::string name; // the short name, e.g. jawopen
        float value = 0.0f;

        BlendShapeItem() = default;
        explicit BlendShapeItem(DovinaBlendShapes type);
        BlendShapeItem(std::string name_, float value_) : name(std::move(name_)), value(value_) {}

        DovinaBlendShapes Type() const;
        bool SetValue(const BlendShapeItem& other);
        void Reset() { value = 0.0f; }
        // Keys "dovina.<name>" with a positive number, as weights of a hundredth.
        static std::vector<BlendShapeItem> ParseItems(std::string_view json);
        static const std::array<std::string, kDovinaBlendShapeCount>& blendShapeNames();
    };

    class DeformationItem {
    public:
        std::string name; // a bone name; "@" is the avatar root
        float positionX = 0.0f, positionY = 0.0f, positionZ = 0.0f;
        float rotationX = 0.0f, rotationY = 0.0f, rotationZ = 0.0f;
        float scaleX = 1.0f, scaleY = 1.0f, scaleZ = 1.0f;

        bool isInitialized = false;
        engine::Ref<engine::Transform> bone;
        std::optional<DovinaExpression> expression;

        DeformationItem() = default;
        explicit DeformationItem(std::string name_) : name(std::move(name_)) {}

        bool IsRoot() const { return name == "@"; }
        // Without another item: whether this one is the identity. NaN equals itself.
        bool Equals(const DeformationItem* other) const;
        DeformationItem Clone() const;
        using BoneTable = std::unordered_map<std::string, engine::Transform*>;
        void Initialize(engine::Transform* rootTransform, const BoneTable& bones);
        void Reset();
        static std::vector<DeformationItem> Parse(std::string_view json);
    };

    // Mapped fields, in document order.
    std::optional<std::string> characterId;
    std::optional<std::string> Name;
    bool IsMale = true;
    std::vector<Property> Properties;
    std::vector<BlendShapeItem> BlendShapes;
    std::optional<std::vector<DeformationItem>> Deformations;
    std::int64_t timestamp = 0;
    bool DeformationIsDirty = false;

    DovinaMetadata();
    DovinaMetadata(const DovinaMetadata&) = delete;
    DovinaMetadata& operator=(const DovinaMetadata&) = delete;

    // nullptr for a text that cannot be mapped or applied (error says why); an empty text gives a
    // newly constructed metadata.
    static std::unique_ptr<DovinaMetadata> Parse(std::string_view json, std::string* error = nullptr);
    static std::unique_ptr<DovinaMetadata> CreateDefault();
    static const DovinaMetadata& Default();

    void Apply(const DovinaMetadata* other, bool overrideOnly = false);
    std::string ToJSON() const;
    std::unique_ptr<DovinaMetadata> Clone() const;
    void SaveLastMetadata();
    bool RestoreLastMetadata();
    const DovinaMetadata* LastMetadata() const { return lastMetadata_.get(); }

    // Properties.
    std::string Get(DovinaPropertyFlag flag) const;
    const Property* GetProperty(DovinaPropertyFlag flag) const;
    void Set(DovinaPropertyFlag flag, std::string_view value);
    engine::Color GetColor(DovinaPropertyFlag flag) const;
    void SetColor(DovinaPropertyFlag flag, std::string_view text);
    void SetColor(DovinaPropertyFlag flag, const engine::Color& color);
    bool GetEnableTransform(DovinaPropertyFlag flag) const;
    engine::Vector3 GetTranslate(DovinaPropertyFlag flag) const;
    engine::Vector3 GetScale(DovinaPropertyFlag flag) const;
    void SetEnableTransform(DovinaPropertyFlag flag, bool enable);
    void SetTranslate(DovinaPropertyFlag flag, const engine::Vector3& translate);
    void SetScale(DovinaPropertyFlag flag, const engine::Vector3& scale);
    std::int32_t GetInt(DovinaPropertyFlag flag, std::int32_t defaultValue) const;
    void SetInt(DovinaPropertyFlag flag, std::int32_t value);
    float GetFloat(DovinaPropertyFlag flag, float defaultValue) const;
    void SetFloat(DovinaPropertyFlag flag, float value);
    const IDovinaContent* GetContent(DovinaPropertyFlag flag) const;
    void SetContent(const IDovinaContent* content);
    void SetContent(DovinaPropertyFlag flag, const IDovinaContent* content);

    // Resets.
    void Reset();
    void ResetRoom();
    void ResetFace();
    void ResetMakeup();
    void ResetDeformations() { Deformations.reset(); }

    // Dirty tracking.
    void SetAllDirty();
    void SetDirtyFlags(const std::vector<DovinaPropertyFlag>& flags);
    void SetDirtyPropertyFlags(const std::vector<DovinaPropertyFlag>& flags);
    bool IsDirty(DovinaPropertyFlag flag) const;
    bool HasDirtyFlags(const std::vector<DovinaPropertyFlag>& flags) const;
    const std::array<bool, kDovinaPropertyFlagCount>& DirtyFlag() const { return dirtyFlags_; }
    bool hasDirty() const { return hasDirty_; }
    bool BlendShapeIsDirty() const;
    void SetBlendShapeIsDirty(bool dirty);
    void Update();

    // The dirty flags in ascending order, each tested when the walk reaches it.
    class DirtyFlagRange {
    public:
        class iterator {
        public:
            iterator(const DovinaMetadata* owner, std::size_t index) : owner_(owner), index_(index) { Skip(); }
            DovinaPropertyFlag operator*() const { return DovinaPropertyFlagAt(index_); }
            iterator& operator++() { ++index_; Skip(); return *this; }
            bool operator!=(const iterator& other) const { return index_ != other.index_; }

        private:
            void Skip() { while (index_ < kDovinaPropertyFlagCount && !owner_->dirtyFlags_[index_]) ++index_; }
            const DovinaMetadata* owner_;
            std::size_t index_;
        };
        explicit DirtyFlagRange(const DovinaMetadata* owner) : owner_(owner) {}
        iterator begin() const { return {owner_, 0}; }
        iterator end() const { return {owner_, kDovinaPropertyFlagCount}; }

    private:
        const DovinaMetadata* owner_;
    };
    DirtyFlagRange GetDirtyFlags() const { return DirtyFlagRange(this); }

    // Prepared assets.
    AssetPrepareState GetAssetState(DovinaPropertyFlag flag) const;
    void SetAssetState(DovinaPropertyFlag flag, AssetPrepareState state);
    const std::array<AssetPrepareState, kDovinaPropertyFlagCount>& AssetPrepareStates() const { return assetState_; }
    std::shared_ptr<DovinaRequestResult> GetAssetResult(DovinaPropertyFlag flag) const;
    const std::array<std::shared_ptr<DovinaRequestResult>, kDovinaPropertyFlagCount>& LoadedAssets() const { return loadedAssets_; }
    void SetAsset(DovinaPropertyFlag flag, std::shared_ptr<DovinaRequestResult> result);
    // The prepared asset when it is an engine object (the placeholder included, which reads as
    // absent); nullptr for no result and for plain-data assets.
    const DovinaEngineAsset* GetAsset(DovinaPropertyFlag flag) const;

    // Starts preparing the dirty properties' assets (DovinaAssetPrepareRequests).
    std::shared_ptr<DovinaAssetPrepareRequests> PrepareAssets(const DovinaAssetPrepareOptions& options);
    // The requests to issue for the dirty properties, in flag order; empty properties get their
    // default value (then requested), the default top and bottom, or the unknown asset.
    std::vector<DovinaAssetPrepareRequest> ensureRequiredAssets(const std::optional<std::vector<bool>>& disableProperties);

    // The default top and bottom template objects, from the avatar initializer the program installs.
    using DefaultClothSource = std::function<engine::Object*()>;
    static void SetDefaultClothes(DefaultClothSource top, DefaultClothSource bottom);
    static bool HasDefaultClothes();
    static engine::Object* DefaultClothTop();
    static engine::Object* DefaultClothBottom();
    // A result that nobody releases, for an object the kit shares.
    static std::shared_ptr<DovinaRequestResult> SharedResult(engine::Object* object);

    // Exclusions and deformations.
    static std::vector<DovinaPropertyFlag> GetExcludeProperties(engine::Transform* transform);
    void UpdateExcludeProperties();
    void SetDeformations(const std::vector<DeformationItem>* items);
    void IgnoreDeformations();
    void IgnoreDeformationsRootTransform() { ignoreDeformationsRootTransform_ = true; }
    bool IsIgnoreDeformationsRootTransform() const { return ignoreDeformationsRootTransform_; }
    std::vector<DeformationItem>* ApplyIgnoreRootTransform(std::vector<DeformationItem>* items) const;

    // Statics.
    static const DovinaEngineAsset& UnknownAsset();
    static const std::vector<DovinaPropertyFlag>& AllPropertyFlags();
    // Position of every deformation shape in the deformation list; 0 for the other shapes.
    static const std::array<int, kDovinaBlendShapeCount>& DeformationsIndexMap();
    static const IDovinaContentProvider& ContentProvider();
    static void SetContentProvider(std::shared_ptr<const IDovinaContentProvider> provider);

    // Editable properties.
    static const DovinaEditablePropertyAttribute* GetEditablePropertyAttribute(DovinaPropertyFlag flag);
    static const std::vector<DovinaPropertyFlag>& EditableProperties();
    // Customizer to its editable flags, customizers in the order of their first occurrence.
    static const std::vector<std::pair<DovinaCustomizerFlag, std::vector<DovinaPropertyFlag>>>& EditablePropertyGroups();
    static void EnsureEditableProperties();
    static DovinaPropertyFlag ParsePropertyFlag(std::string_view text);

private:
    friend class DovinaMetadataMapper;

    Property* MutableProperty(DovinaPropertyFlag flag);
    void MarkDirty(DovinaPropertyFlag flag);
    void WriteValue(DovinaPropertyFlag flag, std::string value);
    bool HasLiveExcludingTemplate(DovinaPropertyFlag flag) const;

    std::optional<std::vector<float>> oldBlendShape_;
    std::array<bool, kDovinaPropertyFlagCount> dirtyFlags_{};
    bool hasDirty_ = false;
    std::array<std::shared_ptr<DovinaRequestResult>, kDovinaPropertyFlagCount> loadedAssets_{};
    std::array<AssetPrepareState, kDovinaPropertyFlagCount> assetState_{};
    std::unique_ptr<DovinaMetadata> lastMetadata_;
    bool ignoreDeformationsRootTransform_ = false;
};

} // namespace qv
