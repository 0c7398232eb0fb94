/*
 * Holds an avatar description as one property per flag, a weight per deformation shape and an
 * optional list of bone deformations, and tracks what has changed. A value edit marks its flag
 * dirty and drops the loaded asset, while a colour or transform edit marks it dirty and keeps the
 * asset. ensureRequiredAssets then turns dirty flags with no asset under way into requests or
 * ready-made results, and SetAsset stores what was loaded. UpdateExcludeProperties needs the dirty
 * marks to tell new items from older ones, so Update, which clears them, has to come after it.
 * Properties and BlendShapes are addressed by position, so their order must stay as the
 * constructor builds it.
 */
#include "avatarclient/metadata/DovinaMetadata.h"

#include "avatarclient/metadata/DovinaAssetPath.h"
#include "avatarclient/requests/DovinaAssetPrepareRequests.h"
#include "avatarclient/metadata/DovinaBlendShapeNames.h"
#include "avatarclient/metadata/DovinaMetadataMapper.h"
#include "avatarclient/requests/DummyDovinaContentProvider.h"
#include "avatarclient/requests/IDovinaContent.h"
#include "avatarclient/helpers/StringUtils.h"
#include "engine/Json.h"
#include "engine/Log.h"
#include "engine/Object.h"
#include "engine/Quaternion.h"
#include "engine/Transform.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

namespace qv {

using Flag = DovinaPropertyFlag;

namespace {

// Compares without tolerance, so the smallest offset counts as a change, and a vector holding NaN
// does not equal even itself.
bool ExactlyEqual(const engine::Vector3& a, const engine::Vector3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

bool SameTransform(const DovinaMetadata::PropertyTransform& a, const DovinaMetadata::PropertyTransform& b) {
    return a.enabled == b.enabled && ExactlyEqual(a.translate, b.translate) && ExactlyEqual(a.scale, b.scale);
}

// Equal numbers, or both not a number.
bool SameNumber(float a, float b) { return a == b || (std::isnan(a) && std::isnan(b)); }

std::string_view Trim(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    // std::from_chars rejects a leading plus sign, so one is taken off here: " +7 " becomes "7".
    // The minus sign stays, as from_chars reads it itself.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    return text;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// #RGB, #RGBA, #RRGGBB or #RRGGBBAA.
std::optional<engine::Color> ParseHtmlColor(std::string_view text) {
    if (text.empty() || text.front() != '#') return std::nullopt;
    text.remove_prefix(1);
    std::array<int, 8> digits{};
    // This length test also keeps the loop below within the eight slots of digits.
    if (text.size() != 3 && text.size() != 4 && text.size() != 6 && text.size() != 8) return std::nullopt;
    for (std::size_t i = 0; i < text.size(); ++i) {
        digits[i] = HexDigit(text[i]);
        if (digits[i] < 0) return std::nullopt;
    }
    // Alpha starts at 255, so the forms without an alpha part, #RGB and #RRGGBB, come out opaque.
    std::array<int, 4> channel{0, 0, 0, 255};
    const bool shortForm = text.size() <= 4;
    const std::size_t count = shortForm ? text.size() : text.size() / 2;
    for (std::size_t i = 0; i < count; ++i) {
        // Multiplying by 17 repeats a digit: F is 15 * 17 = 255, the same as FF. In the long form,
        // A0 is 10 * 16 + 0 = 160.
        channel[i] = shortForm ? digits[i] * 17 : digits[2 * i] * 16 + digits[2 * i + 1];
    }
    return engine::Color(channel[0] / 255.0f, channel[1] / 255.0f, channel[2] / 255.0f, channel[3] / 255.0f);
}

// The colours a new metadata starts with, in the order ResetFace writes them.
struct FaceColour {
    Flag flag;
    const char* color;
};
// The texts leave out the # because GetColor adds it before parsing. Six-digit entries read back
// as opaque.
constexpr std::array<FaceColour, 13> kFaceColours = {{
    {Flag::Skin, "F0A186"},
    {Flag::Hair, "675347FF"},
    {Flag::FaceHair, "675347FF"},
    {Flag::Eyebrow, "675347FF"},
    {Flag::Lips, "FF6565"},
    {Flag::Point, "48180B"},
    {Flag::Freckles, "48180B"},
    {Flag::EyeLash, "3A1E1E"},
    {Flag::EyeLiner, "3A1E1E"},
    {Flag::DoubleEyelid, "1F130F"},
    {Flag::Eye, "4f3a2f"},
    {Flag::EyeShadow, "B73746"},
    {Flag::Blusher, "FF1FCB"},
}};

// Returned by reference so that SetContentProvider can replace the pointer in place. The slot
// starts with the dummy provider and is not set to null, which lets ContentProvider dereference it
// without a test.
std::shared_ptr<const IDovinaContentProvider>& ContentProviderSlot() {
    static std::shared_ptr<const IDovinaContentProvider> provider = std::make_shared<DummyDovinaContentProvider>();
    return provider;
}

} // namespace

// ---- PropertyTransform -------------------------------------------------------------------------

bool DovinaPropertyTransform::IsDefault() const { return SameTransform(*this, Default()); }

const DovinaPropertyTransform& DovinaPropertyTransform::Default() {
    static const DovinaPropertyTransform value;
    return value;
}

// ---- Property ----------------------------------------------------------------------------------

DovinaMetadata::Property::Property(DovinaPropertyFlag flag) : name(DovinaPropertyFlagName(flag)) {}

DovinaMetadata::Property::Property(std::string name_, std::string value_, std::string color_)
    : name(std::move(name_)), value(std::move(value_)), color(std::move(color_)) {}

// Works from the stored name on each call, ignoring case. An empty or unknown name gives None,
// which Apply skips, so an unrecognised entry in incoming metadata has no effect.
DovinaPropertyFlag DovinaMetadata::Property::Flag() const {
    if (name.empty()) return Flag::None;
    const auto& map = PropertyMap();
    auto it = map.find(StringUtils::ToLowerFast(name));
    return it == map.end() ? Flag::None : it->second;
}

// Keeps one form for an unchanged transform: absent. The three setters end with this call, so
// moving a property and then moving it back leaves no stored transform behind.
void DovinaMetadata::Property::DropDefaultTransform() {
    if (transform && transform->IsDefault()) transform.reset();
}

void DovinaMetadata::Property::SetEnableTransform(bool enable) {
    // Setting the default on a property that has no transform must not create one; SetTranslate
    // and SetScale follow the same rule.
    if (!transform && enable == PropertyTransform::Default().enabled) return;
    if (!transform) transform.emplace();
    transform->enabled = enable;
    DropDefaultTransform();
}

void DovinaMetadata::Property::SetTranslate(const engine::Vector3& translate) {
    if (!transform && ExactlyEqual(translate, PropertyTransform::Default().translate)) return;
    if (!transform) transform.emplace();
    transform->translate = translate;
    DropDefaultTransform();
}

void DovinaMetadata::Property::SetScale(const engine::Vector3& scale) {
    if (!transform && ExactlyEqual(scale, PropertyTransform::Default().scale)) return;
    if (!transform) transform.emplace();
    transform->scale = scale;
    DropDefaultTransform();
}

// Takes over value, colour and transform but not the name, and reports whether something differed.
// Apply marks the flag dirty on that answer.
bool DovinaMetadata::Property::SetValue(const Property& other) {
    bool changed = false;
    if (value != other.value) {
        value = other.value;
        changed = true;
    }
    if (color != other.color) {
        color = other.color;
        changed = true;
    }
    // Has to be worked out before the assignment below overwrites the old transform.
    const bool transformChanged = !SameTransform(EffectiveTransform(), other.EffectiveTransform());
    // A copy, not the other's object: a later edit of one metadata must not reach the other.
    transform = other.transform;
    return changed || transformChanged;
}

// Writes the fields directly and marks nothing dirty, so a caller that needs a reload must mark
// the flag itself, as Apply does.
void DovinaMetadata::Property::Reset() {
    value.clear();
    color = "FFFFFF";
    transform.reset();
}

const std::vector<std::string>& DovinaMetadata::Property::PropertyNames() {
    static const std::vector<std::string> names(kDovinaPropertyFlagNames.begin(), kDovinaPropertyFlagNames.end());
    return names;
}

// Keys are lower-cased once here, so lookups must lower-case their text as well. If two names
// differed only in case, emplace would keep the first.
const std::unordered_map<std::string, DovinaPropertyFlag>& DovinaMetadata::Property::PropertyMap() {
    static const auto map = [] {
        std::unordered_map<std::string, DovinaPropertyFlag> out;
        for (std::size_t i = 0; i < kDovinaPropertyFlagCount; ++i) {
            out.emplace(StringUtils::ToLowerFast(kDovinaPropertyFlagNames[i]), DovinaPropertyFlagAt(i));
        }
        return out;
    }();
    return map;
}

// ---- BlendShapeItem ----------------------------------------------------------------------------

DovinaMetadata::BlendShapeItem::BlendShapeItem(DovinaBlendShapes type)
    : name(blendShapeNames().at(static_cast<std::size_t>(type))) {}

// The constructor that takes a shape stores the lower-cased name that Parse matches. A name
// assigned from elsewhere in mixed case gives Unknown.
DovinaBlendShapes DovinaMetadata::BlendShapeItem::Type() const { return DovinaBlendShapeNames::Parse(name); }

bool DovinaMetadata::BlendShapeItem::SetValue(const BlendShapeItem& other) {
    if (value == other.value) return false;
    value = other.value;
    return true;
}

// Reads an object of percentages: {"Dovina.JawOpen": 50} gives one item named "jawopen" with value
// 0.5. Text that is too long, malformed or not an object gives an empty list, and unsuitable
// entries are skipped one by one.
std::vector<DovinaMetadata::BlendShapeItem> DovinaMetadata::BlendShapeItem::ParseItems(std::string_view json) {
    std::vector<BlendShapeItem> items;
    if (json.size() > kMaxDocumentBytes) return items;
    auto document = engine::Json::parse(json, nullptr, false);
    if (!document.is_object()) return items;
    for (const auto& [key, value] : document.items()) {
        const auto lower = StringUtils::ToLowerFast(key);
        if (!lower.starts_with("dovina.") || !value.is_number()) continue;
        const double weight = value.get<double>();
        // Zero and negative weights are dropped, so a missing item stands for zero. The upper
        // limit is tested as a double because converting a value outside the float range would be
        // undefined. substr(7) cuts off "dovina.".
        if (weight > 0.0 && weight * 0.01 <= std::numeric_limits<float>::max()) items.emplace_back(lower.substr(7), static_cast<float>(weight * 0.01));
    }
    return items;
}

// Indexed by the numeric shape value. The constructor above reads it with at(), so a shape outside
// the table throws instead of reading past the end.
const std::array<std::string, kDovinaBlendShapeCount>& DovinaMetadata::BlendShapeItem::blendShapeNames() {
    static const auto names = [] {
        std::array<std::string, kDovinaBlendShapeCount> out;
        for (std::size_t i = 0; i < kDovinaBlendShapeCount; ++i) out[i] = StringUtils::ToLowerFast(kDovinaBlendShapeMemberNames[i]);
        return out;
    }();
    return names;
}

// ---- DeformationItem ---------------------------------------------------------------------------

bool DovinaMetadata::DeformationItem::Equals(const DeformationItem* other) const {
    // A null argument asks whether this item changes nothing: offsets and angles of 0 and scales
    // of 1. The name plays no part in that answer.
    if (!other) {
        return positionX == 0 && positionY == 0 && positionZ == 0 && rotationX == 0 && rotationY == 0 && rotationZ == 0 &&
               scaleX == 1 && scaleY == 1 && scaleZ == 1;
    }
    if (other == this) return true;
    return name == other->name && SameNumber(positionX, other->positionX) && SameNumber(positionY, other->positionY) &&
           SameNumber(positionZ, other->positionZ) && SameNumber(rotationX, other->rotationX) &&
           SameNumber(rotationY, other->rotationY) && SameNumber(rotationZ, other->rotationZ) &&
           SameNumber(scaleX, other->scaleX) && SameNumber(scaleY, other->scaleY) && SameNumber(scaleZ, other->scaleZ);
}

// Copies the name and the nine numbers but not the bone, the expression or isInitialized. A copy
// therefore has to go through Initialize before it has a bone of its own.
DovinaMetadata::DeformationItem DovinaMetadata::DeformationItem::Clone() const {
    DeformationItem copy(name);
    copy.positionX = positionX;
    copy.positionY = positionY;
    copy.positionZ = positionZ;
    copy.rotationX = rotationX;
    copy.rotationY = rotationY;
    copy.rotationZ = rotationZ;
    copy.scaleX = scaleX;
    copy.scaleY = scaleY;
    copy.scaleZ = scaleZ;
    return copy;
}

// Finds the bone this item drives and builds the expression for it from the nine numbers.
// isInitialized becomes true even if no bone is found, so it records that the attempt was made and
// not that it succeeded; check bone or expression for that.
void DovinaMetadata::DeformationItem::Initialize(engine::Transform* rootTransform, const BoneTable& bones) {
    isInitialized = true;
    if (name.empty()) {
        bone = nullptr;
        expression.reset();
        return;
    }
    const bool root = IsRoot();
    engine::Transform* target = nullptr;
    if (root) {
        target = rootTransform;
    } else if (engine::Transform* live = bone.Get()) {
        // A bone that is still live is kept in preference to the table, so the name is looked up
        // again once that bone is gone.
        target = live;
    } else if (auto it = bones.find(name); it != bones.end()) {
        target = it->second;
    }
    // Without a target, the bone and expression from an earlier call stay as they were.
    if (!target) return;
    bone = target;
    DovinaExpression made;
    made.position = {positionX, positionY, positionZ};
    made.scale = {scaleX, scaleY, scaleZ};
    made.rotation = engine::Quaternion::Euler(rotationX, rotationY, rotationZ);
    // The root takes rotation and scale but no offset. The item's own position fields keep their
    // numbers, so they still compare and copy unchanged.
    if (root) made.position = {0.0f, 0.0f, 0.0f};
    expression = made;
}

// Restores the neutral numbers and asks for a new Initialize, but leaves bone and expression in
// place until that call.
void DovinaMetadata::DeformationItem::Reset() {
    positionX = positionY = positionZ = 0.0f;
    rotationX = rotationY = rotationZ = 0.0f;
    scaleX = scaleY = scaleZ = 1.0f;
    isInitialized = false;
}

// Reads an array of objects. A missing or mistyped number falls back to neutral, 0 for position
// and rotation and 1 for scale, so {"name":"hips","scaleX":2} changes one axis. Elements that are
// not objects are skipped.
std::vector<DovinaMetadata::DeformationItem> DovinaMetadata::DeformationItem::Parse(std::string_view json) {
    std::vector<DeformationItem> items;
    if (json.empty() || json.size() > kMaxDocumentBytes) return items;
    auto document = engine::Json::parse(json, nullptr, false);
    if (!document.is_array()) return items;
    auto number = [](const engine::Json& object, const char* key, float fallback) {
        auto it = object.find(key);
        if (it == object.end() || !it->is_number()) return fallback;
        const double wide = it->get<double>();
        // The range is checked before narrowing, because a double such as 1e300 has no float value
        // to convert to.
        return std::fabs(wide) <= std::numeric_limits<float>::max() ? static_cast<float>(wide) : fallback;
    };
    for (const auto& element : document) {
        // Once kMaxItems have been stored, the remaining elements are passed over and the items
        // read so far are kept.
        if (!element.is_object() || items.size() >= kMaxItems) continue;
        DeformationItem item;
        if (auto it = element.find("name"); it != element.end() && it->is_string()) item.name = it->get<std::string>();
        item.positionX = number(element, "positionX", 0.0f);
        item.positionY = number(element, "positionY", 0.0f);
        item.positionZ = number(element, "positionZ", 0.0f);
        item.rotationX = number(element, "rotationX", 0.0f);
        item.rotationY = number(element, "rotationY", 0.0f);
        item.rotationZ = number(element, "rotationZ", 0.0f);
        item.scaleX = number(element, "scaleX", 1.0f);
        item.scaleY = number(element, "scaleY", 1.0f);
        item.scaleZ = number(element, "scaleZ", 1.0f);
        items.push_back(std::move(item));
    }
    return items;
}

// ---- Construction, parsing and copies ----------------------------------------------------------

DovinaMetadata::DovinaMetadata() {
    // BlendShapes follows the order of Deformations(), and Properties[i] belongs to the flag at
    // position i. The accessors index Properties directly. Reset comes last because its calls to
    // Set and SetColor need both lists filled.
    for (auto shape : DovinaBlendShapeNames::Deformations()) BlendShapes.emplace_back(shape);
    for (std::size_t i = 0; i < kDovinaPropertyFlagCount; ++i) Properties.emplace_back(Property::PropertyNames()[i], "", "FFFFFF");
    assetState_.fill(AssetPrepareState::NotYet);
    Reset();
}

// Empty text is valid and gives a default metadata. Text that cannot be read gives nullptr, with
// the reason in error if the caller passed one. The result is read into a scratch object first so
// that Apply can settle a dress given together with a top or bottom.
std::unique_ptr<DovinaMetadata> DovinaMetadata::Parse(std::string_view json, std::string* error) {
    auto metadata = std::make_unique<DovinaMetadata>();
    if (json.empty()) return metadata;
    std::string message;
    auto scratch = DovinaMetadataMapper::FromJson(json, message);
    if (!scratch) {
        if (error) *error = message;
        return nullptr;
    }
    // Apply leaves the platform id out: a parsed description is no platform avatar of its own.
    metadata->Apply(scratch.get(), false);
    return metadata;
}

// Marks the whole set of flags dirty, so the first ensureRequiredAssets call considers them all
// except those the caller disables.
std::unique_ptr<DovinaMetadata> DovinaMetadata::CreateDefault() {
    auto metadata = std::make_unique<DovinaMetadata>();
    metadata->SetAllDirty();
    return metadata;
}

// One shared instance, built on first use. ensureRequiredAssets takes its fallback values from
// here, so what Reset writes also decides what an empty slot is filled with.
const DovinaMetadata& DovinaMetadata::Default() {
    static const std::unique_ptr<DovinaMetadata> value = CreateDefault();
    return *value;
}

std::string DovinaMetadata::ToJSON() const { return DovinaMetadataMapper::ToJson(*this); }

// Copies by writing JSON and reading it back, so the copy holds what DovinaMetadataMapper carries
// across. If reading fails the caller gets a default metadata instead of null.
std::unique_ptr<DovinaMetadata> DovinaMetadata::Clone() const {
    std::string error;
    auto copy = DovinaMetadataMapper::FromJson(ToJSON(), error);
    return copy ? std::move(copy) : std::make_unique<DovinaMetadata>();
}

void DovinaMetadata::SaveLastMetadata() { lastMetadata_ = Clone(); }

bool DovinaMetadata::RestoreLastMetadata() {
    if (!lastMetadata_) return false;
    // Apply may not touch the saved copy through this object.
    auto saved = std::move(lastMetadata_);
    Apply(saved.get(), false);
    // Put back after Apply so that the same saved state can be restored again later.
    lastMetadata_ = std::move(saved);
    return true;
}

// With overrideOnly false this becomes a full replacement: properties and weights missing from
// other are reset. With overrideOnly true, missing ones keep their current state and deformations
// are merged by name. Name, IsMale, timestamp and the root-transform switch are taken over in both
// modes. A null other changes nothing.
void DovinaMetadata::Apply(const DovinaMetadata* other, bool overrideOnly) {
    if (!other) return;
    Name = other->Name;
    IsMale = other->IsMale;
    timestamp = other->timestamp;
    ignoreDeformationsRootTransform_ = other->ignoreDeformationsRootTransform_;

    // The incoming entries by flag; a later entry of a flag wins.
    std::array<const Property*, kDovinaPropertyFlagCount> incoming{};
    for (const auto& entry : other->Properties) {
        const Flag flag = entry.Flag();
        if (flag == Flag::None) continue;
        incoming[ToIndex(flag)] = &entry;
    }
    auto& dress = incoming[ToIndex(Flag::ClothesDress)];
    auto& top = incoming[ToIndex(Flag::ClothesTop)];
    auto& bottom = incoming[ToIndex(Flag::ClothesBottom)];
    // A non-empty incoming dress wins over an incoming top or bottom. In a full replacement the
    // two dropped halves are then reset by the loop below.
    if (dress && !dress->value.empty()) {
        top = nullptr;
        bottom = nullptr;
    }
    for (const Property* half : {top, bottom}) {
        if (!half) continue;
        if (half->value.empty() || overrideOnly) {
            // Clearing a worn dress through Set also blanks top and bottom, so this has to happen
            // before the loop writes the incoming halves.
            Set(Flag::ClothesDress, "");
        } else {
            // In a full replacement a non-empty half discards the incoming dress entry, and the
            // loop then resets the dress slot.
            dress = nullptr;
        }
    }

    for (std::size_t i = 0; i < Properties.size() && i < kDovinaPropertyFlagCount; ++i) {
        const Flag flag = DovinaPropertyFlagAt(i);
        const Property* entry = incoming[i];
        if (entry) {
            if (flag == Flag::ClothesDress && !Get(Flag::ClothesDress).empty()) {
                Set(Flag::ClothesTop, "");
                Set(Flag::ClothesBottom, "");
            }
            if (Properties[i].SetValue(*entry)) {
                SetDirtyFlags({flag});
            } else if (!entry->value.empty()) {
                // The value is unchanged, but the loaded object excludes other properties. Marking
                // it dirty makes it load again and count as newly worn, so UpdateExcludeProperties
                // applies its exclusions to what has just been brought in.
                if (HasLiveExcludingTemplate(flag)) SetDirtyFlags({flag});
            } else if (flag == Flag::ClothesTop || flag == Flag::ClothesBottom) {
                // An empty half is marked again even when nothing changed, so that
                // ensureRequiredAssets can decide afresh whether it needs the default garment.
                SetDirtyFlags({flag});
            }
        } else if (!overrideOnly) {
            Properties[i].Reset();
            SetDirtyFlags({flag});
        }
    }

    const auto& deformationList = DovinaBlendShapeNames::Deformations();
    const auto& allDeformations = DovinaBlendShapeNames::AllDeformations();
    const auto& indexMap = DeformationsIndexMap();
    // optional keeps a weight given as 0 apart from one that was not given; under overrideOnly the
    // first is written and the second leaves the current weight alone.
    std::vector<std::optional<float>> placed(deformationList.size());
    for (const auto& item : other->BlendShapes) {
        const auto type = item.Type();
        // Must come before the index lookup: shapes that are not deformations have index 0 in the
        // map and would overwrite the first deformation's weight.
        if (!allDeformations.contains(type)) continue;
        placed[static_cast<std::size_t>(indexMap[static_cast<std::size_t>(type)])] = item.value;
    }
    for (auto& item : BlendShapes) {
        const auto type = item.Type();
        const std::optional<float>* weight = nullptr;
        if (allDeformations.contains(type)) weight = &placed[static_cast<std::size_t>(indexMap[static_cast<std::size_t>(type)])];
        if (weight && *weight) {
            item.value = **weight;
        } else if (!overrideOnly) {
            item.value = 0.0f;
        }
    }
    // Without a snapshot BlendShapeIsDirty returns true, so the weights are seen as changed after
    // an Apply.
    oldBlendShape_.reset();

    if (!overrideOnly) {
        SetDeformations(other->Deformations ? &*other->Deformations : nullptr);
        return;
    }
    std::vector<DeformationItem> merged;
    std::unordered_map<std::string, std::size_t> byName;
    // An item whose name is already present is replaced in its old position; a new name goes to
    // the end. byName holds positions in merged, so the two must be emptied together.
    auto store = [&](const DeformationItem& item) {
        if (auto it = byName.find(item.name); it != byName.end()) {
            merged[it->second] = item.Clone();
        } else {
            byName.emplace(item.name, merged.size());
            merged.push_back(item.Clone());
        }
    };
    if (Deformations) {
        for (const auto& item : *Deformations) store(item);
    }
    if (other->Deformations) {
        for (const auto& item : *other->Deformations) {
            // An item named "clear", in any case, throws away what was gathered before it,
            // including earlier incoming items, and is then stored itself. Current [hips, head]
            // with incoming [head, clear, arm] ends as [clear, arm].
            if (StringUtils::ToLowerFast(item.name) == "clear") {
                merged.clear();
                byName.clear();
            }
            store(item);
        }
    }
    SetDeformations(&merged);
}

// ---- Property access ---------------------------------------------------------------------------

DovinaMetadata::Property* DovinaMetadata::MutableProperty(DovinaPropertyFlag flag) {
    return ToIndex(flag) < Properties.size() ? &Properties[ToIndex(flag)] : nullptr;
}

const DovinaMetadata::Property* DovinaMetadata::GetProperty(DovinaPropertyFlag flag) const {
    return ToIndex(flag) < Properties.size() ? &Properties[ToIndex(flag)] : nullptr;
}

std::string DovinaMetadata::Get(DovinaPropertyFlag flag) const {
    const Property* property = GetProperty(flag);
    return property ? property->value : std::string();
}

// Writes past the clothes rules in Set, which is how Set can blank the opposite garment without
// triggering itself again.
void DovinaMetadata::WriteValue(DovinaPropertyFlag flag, std::string value) {
    if (Property* property = MutableProperty(flag)) property->value = std::move(value);
    SetDirtyFlags({flag});
}

// Writing the value already held returns early and marks nothing dirty. A real change drops the
// loaded asset through SetDirtyFlags and then keeps dress and halves exclusive.
void DovinaMetadata::Set(DovinaPropertyFlag flag, std::string_view value) {
    Property* property = MutableProperty(flag);
    if (flag == Flag::None || !property || ToIndex(flag) >= kDovinaPropertyFlagCount || property->value == value) return;
    property->value = std::string(value);
    SetDirtyFlags({flag});
    hasDirty_ = true;
    // This runs for a cleared dress as well as a new one, so both halves end up blank either way.
    if (flag == Flag::ClothesDress) {
        WriteValue(Flag::ClothesTop, "");
        WriteValue(Flag::ClothesBottom, "");
    } else if (flag == Flag::ClothesTop || flag == Flag::ClothesBottom) {
        // Choosing a half while a dress is worn removes the dress and empties the other half. With
        // dress "@D", setting top to "@T" leaves top "@T", bottom "" and dress "". Without a dress
        // the other half is left alone.
        if (!Get(Flag::ClothesDress).empty()) {
            WriteValue(Flag::ClothesDress, "");
            WriteValue(flag == Flag::ClothesTop ? Flag::ClothesBottom : Flag::ClothesTop, "");
        }
    } else if (flag == Flag::EyeLens) {
        // A changed lens starts with a fully transparent colour, so a caller that wants a tint
        // must set it after the lens.
        SetColor(Flag::EyeLens, "00000000");
    }
}

engine::Color DovinaMetadata::GetColor(DovinaPropertyFlag flag) const {
    const Property* property = GetProperty(flag);
    if (!property) return engine::Color::White();
    // Colour text that cannot be parsed reads as white; the stored text itself is not corrected.
    return ParseHtmlColor("#" + property->color).value_or(engine::Color::White());
}

// Stores the text as given, without a leading # and without checking it. Only the dirty mark is
// set, so the loaded asset stays in use.
void DovinaMetadata::SetColor(DovinaPropertyFlag flag, std::string_view text) {
    Property* property = MutableProperty(flag);
    if (flag == Flag::None || !property) return;
    property->color = std::string(text);
    MarkDirty(flag);
}

void DovinaMetadata::SetColor(DovinaPropertyFlag flag, const engine::Color& color) {
    // Clamping first keeps the result within two hex digits. For example, 0.5 * 255 = 127.5, which
    // rounds to 128 and is written as 80.
    auto channel = [](float v) { return static_cast<unsigned>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    char text[9];
    std::snprintf(text, sizeof text, "%02X%02X%02X%02X", channel(color.r), channel(color.g), channel(color.b), channel(color.a));
    SetColor(flag, std::string_view(text, 8));
}

bool DovinaMetadata::GetEnableTransform(DovinaPropertyFlag flag) const {
    const Property* property = GetProperty(flag);
    return property ? property->EnableTransform() : PropertyTransform::Default().enabled;
}

engine::Vector3 DovinaMetadata::GetTranslate(DovinaPropertyFlag flag) const {
    const Property* property = GetProperty(flag);
    return property ? property->Translate() : PropertyTransform::Default().translate;
}

engine::Vector3 DovinaMetadata::GetScale(DovinaPropertyFlag flag) const {
    const Property* property = GetProperty(flag);
    return property ? property->Scale() : PropertyTransform::Default().scale;
}

// Like SetTranslate and SetScale, this marks the flag dirty even when the new setting equals the
// old one, and it keeps the loaded asset.
void DovinaMetadata::SetEnableTransform(DovinaPropertyFlag flag, bool enable) {
    Property* property = MutableProperty(flag);
    if (flag == Flag::None || !property) return;
    property->SetEnableTransform(enable);
    MarkDirty(flag);
}

void DovinaMetadata::SetTranslate(DovinaPropertyFlag flag, const engine::Vector3& translate) {
    Property* property = MutableProperty(flag);
    if (flag == Flag::None || !property) return;
    property->SetTranslate(translate);
    MarkDirty(flag);
}

void DovinaMetadata::SetScale(DovinaPropertyFlag flag, const engine::Vector3& scale) {
    Property* property = MutableProperty(flag);
    if (flag == Flag::None || !property) return;
    property->SetScale(scale);
    MarkDirty(flag);
}

std::int32_t DovinaMetadata::GetInt(DovinaPropertyFlag flag, std::int32_t defaultValue) const {
    const std::string text = Get(flag);
    const std::string_view digits = Trim(text);
    std::int32_t value = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // The whole trimmed text has to be a number: "12a", an empty value or a number too large for
    // 32 bits gives the default.
    return ec == std::errc() && end == digits.data() + digits.size() && !digits.empty() ? value : defaultValue;
}

void DovinaMetadata::SetInt(DovinaPropertyFlag flag, std::int32_t value) { Set(flag, std::to_string(value)); }

float DovinaMetadata::GetFloat(DovinaPropertyFlag flag, float defaultValue) const {
    const std::string text = Get(flag);
    const std::string_view digits = Trim(text);
    float value = 0.0f;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    return ec == std::errc() && end == digits.data() + digits.size() && !digits.empty() ? value : defaultValue;
}

void DovinaMetadata::SetFloat(DovinaPropertyFlag flag, float value) {
    char text[64];
    // to_chars does not depend on the locale, so GetFloat can read the text back. Five decimals
    // are kept: 0.5 becomes "0.50000", and smaller differences are lost.
    auto [end, ec] = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 5);
    if (ec != std::errc()) return;
    Set(flag, std::string_view(text, static_cast<std::size_t>(end - text)));
}

const IDovinaContent* DovinaMetadata::GetContent(DovinaPropertyFlag flag) const {
    const std::string value = Get(flag);
    // A leading @ marks a value as a content id. Other values give nullptr without asking the
    // provider.
    if (!value.starts_with("@")) return nullptr;
    return ContentProvider().FindContent(value.substr(1));
}

void DovinaMetadata::SetContent(const IDovinaContent* content) {
    // Null content is ignored here because there is no flag to go with it. To clear a slot, call
    // the overload that takes a flag, where null or an empty id writes an empty value.
    if (content && content->Property() != Flag::None) SetContent(content->Property(), content);
}

void DovinaMetadata::SetContent(DovinaPropertyFlag flag, const IDovinaContent* content) {
    const std::string id = content ? content->Id() : std::string();
    Set(flag, id.empty() ? std::string() : "@" + id);
}

// ---- Resets ------------------------------------------------------------------------------------

void DovinaMetadata::Reset() {
    // Has to run before the room and face defaults, which it would otherwise blank again.
    for (auto& property : Properties) property.Reset();
    Deformations.reset();
    ResetRoom();
    ResetFace();
}

void DovinaMetadata::ResetRoom() {
    Set(Flag::RoomFloor, "@F_WELCOME_1");
    Set(Flag::RoomWallpaper, "@W_WELCOME_1");
}

// Clears blend-shape weights, hair, glasses and shoes and sets the starting face, but leaves top,
// bottom, dress and the bone deformations as they are.
void DovinaMetadata::ResetFace() {
    for (auto& item : BlendShapes) item.value = 0.0f;
    Set(Flag::Eyebrow, "@EYEBROW_00_2");
    Set(Flag::Lips, "@LIP_00");
    Set(Flag::EyeLiner, "@EYELINE_00");
    Set(Flag::Hair, "");
    Set(Flag::ClothesGlasses, "");
    Set(Flag::ClothesShoes, "");
    for (const auto& [flag, color] : kFaceColours) SetColor(flag, color);
}

void DovinaMetadata::ResetMakeup() {
    // Empties the values but not the colours, so a makeup item chosen later appears in the colour
    // stored before.
    for (Flag flag : {Flag::Eye, Flag::EyeShadow, Flag::EyeLiner, Flag::Lips, Flag::Blusher}) Set(flag, "");
}

// ---- Dirty tracking ----------------------------------------------------------------------------

void DovinaMetadata::MarkDirty(DovinaPropertyFlag flag) {
    // Does not touch loadedAssets_ or assetState_, so a flag that was Ready stays Ready and is not
    // requested again.
    if (ToIndex(flag) < kDovinaPropertyFlagCount) dirtyFlags_[ToIndex(flag)] = true;
    hasDirty_ = true;
}

void DovinaMetadata::SetAllDirty() {
    // Starts at 1 to leave out None, which sits at index 0 and has no asset.
    for (std::size_t i = 1; i < kDovinaPropertyFlagCount; ++i) {
        dirtyFlags_[i] = true;
        loadedAssets_[i].reset();
        assetState_[i] = AssetPrepareState::NotYet;
    }
    hasDirty_ = true;
}

// For changes that make the loaded asset out of date. Returning the state to NotYet is what lets
// ensureRequiredAssets pick the flag up again, even if a request for the old value was in
// progress.
void DovinaMetadata::SetDirtyFlags(const std::vector<DovinaPropertyFlag>& flags) {
    for (Flag flag : flags) {
        const auto i = ToIndex(flag);
        if (i >= kDovinaPropertyFlagCount) continue;
        dirtyFlags_[i] = true;
        loadedAssets_[i].reset();
        assetState_[i] = AssetPrepareState::NotYet;
    }
    hasDirty_ = true;
}

// Marks flags for refreshing while keeping their loaded assets and states.
void DovinaMetadata::SetDirtyPropertyFlags(const std::vector<DovinaPropertyFlag>& flags) {
    for (Flag flag : flags) {
        if (ToIndex(flag) < kDovinaPropertyFlagCount) dirtyFlags_[ToIndex(flag)] = true;
    }
    hasDirty_ = true;
}

bool DovinaMetadata::IsDirty(DovinaPropertyFlag flag) const {
    return ToIndex(flag) < kDovinaPropertyFlagCount && dirtyFlags_[ToIndex(flag)];
}

bool DovinaMetadata::HasDirtyFlags(const std::vector<DovinaPropertyFlag>& flags) const {
    return std::any_of(flags.begin(), flags.end(), [this](Flag flag) { return IsDirty(flag); });
}

bool DovinaMetadata::BlendShapeIsDirty() const {
    // A missing snapshot, or one of another length, counts as changed; this also keeps the loop
    // below within its bounds.
    if (!oldBlendShape_ || oldBlendShape_->size() != BlendShapes.size()) return true;
    for (std::size_t i = 0; i < BlendShapes.size(); ++i) {
        if (BlendShapes[i].value != (*oldBlendShape_)[i]) return true;
    }
    return false;
}

void DovinaMetadata::SetBlendShapeIsDirty(bool dirty) {
    if (!oldBlendShape_ || oldBlendShape_->size() != BlendShapes.size()) oldBlendShape_.emplace(BlendShapes.size(), 0.0f);
    // Passing false records the present weights as seen. Passing true records zeros, so shapes
    // with a non-zero weight then compare as changed.
    for (std::size_t i = 0; i < BlendShapes.size(); ++i) (*oldBlendShape_)[i] = dirty ? 0.0f : BlendShapes[i].value;
}

// Ends a round of changes. Call it after the dirty marks have been used, because
// ensureRequiredAssets and UpdateExcludeProperties both read them. Loaded assets and their states
// are kept.
void DovinaMetadata::Update() {
    hasDirty_ = false;
    dirtyFlags_.fill(false);
    SetBlendShapeIsDirty(false);
    DeformationIsDirty = false;
}

// ---- Prepared assets ---------------------------------------------------------------------------

DovinaMetadata::AssetPrepareState DovinaMetadata::GetAssetState(DovinaPropertyFlag flag) const {
    return ToIndex(flag) < kDovinaPropertyFlagCount ? assetState_[ToIndex(flag)] : AssetPrepareState::NotYet;
}

void DovinaMetadata::SetAssetState(DovinaPropertyFlag flag, AssetPrepareState state) {
    if (ToIndex(flag) < kDovinaPropertyFlagCount) assetState_[ToIndex(flag)] = state;
}

std::shared_ptr<DovinaRequestResult> DovinaMetadata::GetAssetResult(DovinaPropertyFlag flag) const {
    return ToIndex(flag) < kDovinaPropertyFlagCount ? loadedAssets_[ToIndex(flag)] : nullptr;
}

// Sets the state to Ready whatever the result contains and leaves the dirty mark alone, so the
// flag still counts as newly changed until Update.
void DovinaMetadata::SetAsset(DovinaPropertyFlag flag, std::shared_ptr<DovinaRequestResult> result) {
    if (ToIndex(flag) >= kDovinaPropertyFlagCount) return;
    loadedAssets_[ToIndex(flag)] = std::move(result);
    assetState_[ToIndex(flag)] = AssetPrepareState::Ready;
}

std::shared_ptr<DovinaAssetPrepareRequests> DovinaMetadata::PrepareAssets(const DovinaAssetPrepareOptions& options) {
    return DovinaAssetPrepareRequests::Create(*this, options);
}

namespace {

struct DefaultClothes {
    DovinaMetadata::DefaultClothSource top;
    DovinaMetadata::DefaultClothSource bottom;
};

DefaultClothes& InstalledClothes() {
    static DefaultClothes clothes;
    return clothes;
}

// Unknown for an empty value; a value that does not parse still names something.
bool NamesAnAsset(const std::string& value) {
    try {
        return DovinaAssetPath(value).Type() != DovinaAssetPathType::Unknown;
    } catch (const std::exception&) {
        return true;
    }
}

} // namespace

void DovinaMetadata::SetDefaultClothes(DefaultClothSource top, DefaultClothSource bottom) {
    InstalledClothes() = {std::move(top), std::move(bottom)};
}

bool DovinaMetadata::HasDefaultClothes() { return InstalledClothes().top && InstalledClothes().bottom; }

// The source is called anew for each request, and nullptr comes back when none is installed.
engine::Object* DovinaMetadata::DefaultClothTop() { return InstalledClothes().top ? InstalledClothes().top() : nullptr; }

engine::Object* DovinaMetadata::DefaultClothBottom() { return InstalledClothes().bottom ? InstalledClothes().bottom() : nullptr; }

std::shared_ptr<DovinaRequestResult> DovinaMetadata::SharedResult(engine::Object* object) {
    return std::make_shared<DovinaRequestResult>(DovinaEngineAsset{engine::Ref<engine::Object>(object), {}, false}, false);
}

// Returns the assets that still have to be loaded and settles the other dirty flags on the spot.
// Returned flags move to Progressing, so a second call before they finish does not ask for them
// twice.
std::vector<DovinaAssetPrepareRequest> DovinaMetadata::ensureRequiredAssets(const std::optional<std::vector<bool>>& disableProperties) {
    // Decided once before the loop so that top and bottom are treated alike. A dress value that
    // names no asset is replaced by an empty one.
    const bool noDress = !NamesAnAsset(Get(Flag::ClothesDress));
    if (noDress) Set(Flag::ClothesDress, "");
    std::vector<DovinaAssetPrepareRequest> entries;
    for (Flag flag : AllPropertyFlags()) {
        const std::size_t index = ToIndex(flag);
        if (flag == Flag::None || index >= kDovinaPropertyFlagCount) continue;
        // A disabled flag stays dirty and NotYet, so it is picked up by a later call that enables
        // it. Flags beyond the end of the list count as enabled.
        if (disableProperties && index < disableProperties->size() && (*disableProperties)[index]) continue;
        if (!dirtyFlags_[index]) continue;
        const std::string value = Get(flag);
        if (assetState_[index] != AssetPrepareState::NotYet) continue;
        if (NamesAnAsset(value)) {
            assetState_[index] = AssetPrepareState::Progressing;
            entries.push_back({flag, value, nullptr});
            continue;
        }
        // An empty slot has nothing to move, so its transform is switched off. The test first
        // avoids marking the flag for no reason.
        if (GetEnableTransform(flag)) SetEnableTransform(flag, false);
        // Without a dress, an empty half receives the installed garment at once and needs no
        // request. With a dress on, it goes on to the fallback below.
        if (noDress && (flag == Flag::ClothesTop || flag == Flag::ClothesBottom)) {
            Set(flag, "");
            SetAsset(flag, SharedResult(flag == Flag::ClothesTop ? DefaultClothTop() : DefaultClothBottom()));
            continue;
        }
        const std::string fallback = Default().Get(flag);
        if (!fallback.empty()) {
            // Set returns the state to NotYet, so Progressing has to be written after it. An empty
            // Eyebrow, for instance, becomes "@EYEBROW_00_2" and is requested.
            Set(flag, fallback);
            assetState_[index] = AssetPrepareState::Progressing;
            entries.push_back({flag, fallback, nullptr});
            continue;
        }
        Set(flag, "");
        // The shared placeholder makes the flag Ready without a load, so later calls skip it until
        // its value changes. It follows Set because Set may drop a stored result.
        SetAsset(flag, std::make_shared<DovinaRequestResult>(UnknownAsset(), false));
    }
    return entries;
}

const DovinaEngineAsset* DovinaMetadata::GetAsset(DovinaPropertyFlag flag) const {
    const auto result = GetAssetResult(flag);
    return result ? result->EngineAsset() : nullptr;
}

// ---- Exclusions and deformations ---------------------------------------------------------------

std::vector<DovinaPropertyFlag> DovinaMetadata::GetExcludeProperties(engine::Transform* transform) {
    // A null transform or one without children is taken to exclude nothing, and no asset
    // information is looked up.
    if (!transform || transform->ChildCount() == 0) return {};
    auto info = DovinaAssetRequest::EnsurePreloadAsset(transform->GetObject());
    const auto* excluded = info ? info->ExcludeProperties() : nullptr;
    return excluded ? *excluded : std::vector<DovinaPropertyFlag>{};
}

bool DovinaMetadata::HasLiveExcludingTemplate(DovinaPropertyFlag flag) const {
    const auto result = GetAssetResult(flag);
    engine::Object* object = result ? result->LiveObject() : nullptr;
    return object && !GetExcludeProperties(&object->GetTransform()).empty();
}

// Settles conflicts between worn items in favour of the newer one. A new hat that excludes hair
// clears the hair; if the hat is older and the hair has just been chosen, the hat is taken off.
// Items count once their object is loaded and live, so this belongs after loading and before
// Update.
void DovinaMetadata::UpdateExcludeProperties() {
    std::vector<Flag> toClear;
    std::vector<std::pair<Flag, std::vector<Flag>>> excludedBy; // excluded flag -> the worn flags that exclude it
    for (std::size_t i = 0; i < kDovinaPropertyFlagCount && i < Properties.size(); ++i) {
        const Flag flag = DovinaPropertyFlagAt(i);
        const auto result = loadedAssets_[i];
        engine::Object* object = result ? result->LiveObject() : nullptr;
        if (!object) continue;
        for (Flag excluded : GetExcludeProperties(&object->GetTransform())) {
            // A dirty item is newly worn, so what it excludes is cleared. Otherwise the item is
            // noted as an older wearer that may itself have to give way.
            if (dirtyFlags_[i]) {
                if (std::find(toClear.begin(), toClear.end(), excluded) == toClear.end()) toClear.push_back(excluded);
                continue;
            }
            auto it = std::find_if(excludedBy.begin(), excludedBy.end(), [&](const auto& e) { return e.first == excluded; });
            if (it == excludedBy.end()) it = excludedBy.insert(excludedBy.end(), {excluded, {}});
            it->second.push_back(flag);
        }
    }
    // Changes wait until the scan is finished, because Set drops loaded assets and marks flags
    // dirty, and the scan reads both.
    for (const auto& [excluded, wearers] : excludedBy) {
        const auto result = GetAssetResult(excluded);
        // Older wearers give way only to an excluded item that is both new and actually loaded; an
        // empty or unfinished slot does not remove them.
        if (!IsDirty(excluded) || !result || !result->LiveObject()) continue;
        for (Flag wearer : wearers) Set(wearer, "");
    }
    for (Flag flag : toClear) Set(flag, "");
}

void DovinaMetadata::SetDeformations(const std::vector<DeformationItem>* items) {
    if (items) {
        // The copies are complete before the member is replaced, so the caller may pass this
        // object's own list. Null removes the list, and marks it dirty only if there was one.
        std::vector<DeformationItem> copies;
        copies.reserve(items->size());
        for (const auto& item : *items) copies.push_back(item.Clone());
        Deformations = std::move(copies);
        DeformationIsDirty = true;
    } else if (Deformations) {
        Deformations.reset();
        DeformationIsDirty = true;
    }
}

void DovinaMetadata::IgnoreDeformations() {
    if (Deformations && !Deformations->empty()) SetDeformations(nullptr);
}

// Moves the root item's scale onto the hips so that the avatar's root itself stays put. It edits
// the caller's list in place and returns the same pointer, so pass a copy if the original numbers
// are needed.
std::vector<DovinaMetadata::DeformationItem>* DovinaMetadata::ApplyIgnoreRootTransform(std::vector<DeformationItem>* items) const {
    if (!items || items->empty() || !ignoreDeformationsRootTransform_) return items;
    auto named = [&](const char* name) {
        auto it = std::find_if(items->begin(), items->end(), [&](const DeformationItem& d) { return d.name == name; });
        return it == items->end() ? nullptr : &*it;
    };
    DeformationItem* root = named("@");
    if (!root) return items;
    DeformationItem* hips = named("hips");
    // With no hips item, the root item is renamed to take that role. It loses its height offset
    // but keeps its sideways and forward offsets, rotation and scale.
    if (!hips) {
        root->positionY = 0.0f;
        root->name = "hips";
        return items;
    }
    hips->positionX = hips->positionY = hips->positionZ = 0.0f;
    // Must happen before the root scale returns to 1 below. A root scale of 1.2 and a hips scale
    // of 0.5 give hips 0.6. Rotations stay on both items.
    hips->scaleX *= root->scaleX;
    hips->scaleY *= root->scaleY;
    hips->scaleZ *= root->scaleZ;
    root->positionX = root->positionY = root->positionZ = 0.0f;
    root->scaleX = root->scaleY = root->scaleZ = 1.0f;
    return items;
}

// ---- Statics -----------------------------------------------------------------------------------

const DovinaEngineAsset& DovinaMetadata::UnknownAsset() {
    static const DovinaEngineAsset placeholder{nullptr, nullptr, true};
    return placeholder;
}

const std::vector<DovinaPropertyFlag>& DovinaMetadata::AllPropertyFlags() {
    static const auto flags = [] {
        std::vector<Flag> out;
        for (std::size_t i = 0; i < kDovinaPropertyFlagCount; ++i) out.push_back(DovinaPropertyFlagAt(i));
        return out;
    }();
    return flags;
}

const std::array<int, kDovinaBlendShapeCount>& DovinaMetadata::DeformationsIndexMap() {
    static const auto map = [] {
        // Shapes outside the deformation list keep the initial 0, which is also the first
        // deformation's position, so check AllDeformations() before trusting an index.
        std::array<int, kDovinaBlendShapeCount> out{};
        const auto& list = DovinaBlendShapeNames::Deformations();
        for (std::size_t i = 0; i < list.size(); ++i) out[static_cast<std::size_t>(list[i])] = static_cast<int>(i);
        return out;
    }();
    return map;
}

const IDovinaContentProvider& DovinaMetadata::ContentProvider() { return *ContentProviderSlot(); }

void DovinaMetadata::SetContentProvider(std::shared_ptr<const IDovinaContentProvider> provider) {
    // Null brings the dummy provider back. A reference obtained earlier from ContentProvider() may
    // no longer be valid after this call.
    ContentProviderSlot() = provider ? std::move(provider) : std::make_shared<DummyDovinaContentProvider>();
}

// ---- Editable properties -----------------------------------------------------------------------

namespace {

struct EditableTables {
    DovinaPropertyFlagMap<DovinaEditablePropertyAttribute> attributes;
    std::vector<Flag> editable;
};

// Built on first use by walking the flags in order, so the editable list follows flag order and
// holds just the flags with a declared attribute.
const EditableTables& Editable() {
    static const auto tables = [] {
        EditableTables out;
        for (std::size_t i = 0; i < kDovinaPropertyFlagCount; ++i) {
            const Flag flag = DovinaPropertyFlagAt(i);
            if (const auto* attribute = DovinaEditablePropertyAttribute::Declared(flag)) {
                out.attributes[flag] = *attribute;
                out.editable.push_back(flag);
            }
        }
        return out;
    }();
    return tables;
}

} // namespace

const DovinaEditablePropertyAttribute* DovinaMetadata::GetEditablePropertyAttribute(DovinaPropertyFlag flag) {
    if (ToIndex(flag) >= kDovinaPropertyFlagCount) return nullptr;
    const auto& slot = Editable().attributes[flag];
    return slot ? &*slot : nullptr;
}

const std::vector<DovinaPropertyFlag>& DovinaMetadata::EditableProperties() { return Editable().editable; }

// Groups appear in the order their customizer is first met and keep flag order inside. Skin opens
// the Makeup group, Eye the None group and EyeLens the next, while Eyebrow joins Makeup.
const std::vector<std::pair<DovinaCustomizerFlag, std::vector<DovinaPropertyFlag>>>& DovinaMetadata::EditablePropertyGroups() {
    static const auto groups = [] {
        std::vector<std::pair<DovinaCustomizerFlag, std::vector<Flag>>> out;
        for (Flag flag : EditableProperties()) {
            const auto* attribute = GetEditablePropertyAttribute(flag);
            const auto customizer = attribute ? attribute->customizer : DovinaCustomizerFlag::None;
            auto it = std::find_if(out.begin(), out.end(), [&](const auto& g) { return g.first == customizer; });
            if (it == out.end()) it = out.insert(out.end(), {customizer, {}});
            it->second.push_back(flag);
        }
        return out;
    }();
    return groups;
}

// Builds the tables ahead of their first use; the groups are still built when first asked for.
void DovinaMetadata::EnsureEditableProperties() { (void)Editable(); }

// Ignores case, so "CLOTHESTOP" gives ClothesTop. None is returned for empty and unknown text as
// well as for the name of None itself.
DovinaPropertyFlag DovinaMetadata::ParsePropertyFlag(std::string_view text) {
    if (text.empty()) return Flag::None;
    const auto& map = Property::PropertyMap();
    auto it = map.find(StringUtils::ToLowerFast(text));
    return it == map.end() ? Flag::None : it->second;
}

} // namespace qv
