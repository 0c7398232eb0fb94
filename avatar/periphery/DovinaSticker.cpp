/*
 * Converts sticker records to and from JSON, carries that JSON inside a PNG as an extra chunk, and
 * applies a record to an avatar's face, pose and root. On the way in, Load starts a byte request,
 * and the first accessor used after it has finished splits the PNG into picture and text and
 * parses the text. A record is taken whole or refused: one field of the wrong type makes FromJson
 * return nothing. Picture and record are kept separately, so one can be present without the other.
 */
#include "avatar/periphery/DovinaSticker.h"

#include "avatar/files/APNGEncoder.h"
#include "avatarclient/requests/DovinaAssetRequest.h"
#include "avatarclient/helpers/MeshExtensions.h"
#include "engine/JsonParse.h"
#include "engine/Log.h"
#include "engine/Renderer.h"
#include "engine/Texture.h"
#include "engine/Transform.h"

#include <exception>
#include <stdexcept>

namespace qv {

const engine::Vector3 DovinaSticker::DefaultCameraPosition{0.0f, 0.98f, 0.858f};
// The half turn about the up axis makes the camera look along -z, from its place at z 0.858 back
// towards the origin.
const engine::Quaternion DovinaSticker::DefaultCameraRotation = engine::Quaternion::Euler(0.0f, 180.0f, 0.0f);

namespace {

using engine::Json;

// Raised by the readers below to abandon a record from any depth; FromJson catches it, so it does
// not reach callers.
struct BadRecord : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Treats a null value like a missing key, so the readers fall back to their defaults for both. The
// pointer leads into the given object and is valid only while that lives.
const Json* Member(const Json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) return nullptr;
    return &*it;
}

std::string Text(const Json& object, const char* key) {
    const Json* v = Member(object, key);
    if (!v) return {};
    if (!v->is_string()) throw BadRecord(std::string(key) + " is not a text");
    std::string s = v->get<std::string>();
    // The length is counted in bytes, not characters, and a text of exactly MaxTextLength still
    // passes.
    if (s.size() > DovinaSticker::MaxTextLength) throw BadRecord(std::string(key) + " is too long");
    return s;
}

float Number(const Json& object, const char* key, float fallback = 0.0f) {
    const Json* v = Member(object, key);
    if (!v) return fallback;
    if (!v->is_number()) throw BadRecord(std::string(key) + " is not a number");
    return v->get<float>();
}

const Json* Array(const Json& object, const char* key) {
    const Json* v = Member(object, key);
    if (!v) return nullptr;
    if (!v->is_array()) throw BadRecord(std::string(key) + " is not an array");
    // Caps how many entries one list can add to a record, before any of them is read.
    if (v->size() > DovinaSticker::MaxItems) throw BadRecord(std::string(key) + " has too many items");
    return v;
}

const Json* Object(const Json& object, const char* key) {
    const Json* v = Member(object, key);
    if (!v) return nullptr;
    if (!v->is_object()) throw BadRecord(std::string(key) + " is not an object");
    return v;
}

engine::Vector3 Vector(const Json& object, const char* key) {
    const Json* v = Object(object, key);
    if (!v) return engine::Vector3::Zero();
    return {Number(*v, "x"), Number(*v, "y"), Number(*v, "z")};
}

// A missing rotation is the identity, but inside a given one each missing part counts as 0, w
// included: {"y": 1} reads as (0, 1, 0, 0), a half turn about y.
engine::Quaternion Rotation(const Json& object, const char* key) {
    const Json* v = Object(object, key);
    if (!v) return engine::Quaternion::Identity();
    return {Number(*v, "x"), Number(*v, "y"), Number(*v, "z"), Number(*v, "w")};
}

Json VectorJson(const engine::Vector3& v) { return Json{{"x", v.x}, {"y", v.y}, {"z", v.z}}; }
Json RotationJson(const engine::Quaternion& q) { return Json{{"x", q.x}, {"y", q.y}, {"z", q.z}, {"w", q.w}}; }

} // namespace

std::optional<DovinaSticker> DovinaSticker::FromJson(std::string_view json) {
    // The size is checked before parsing, so an oversized text costs no parsing work. This refusal
    // is silent, while those raised further down are logged.
    if (json.empty() || json.size() > MaxJsonBytes) return std::nullopt;
    try {
        const Json root = engine::ParseJson(json);
        if (!root.is_object()) return std::nullopt;
        // Each field is optional, so "{}" gives a record of defaults; keys not read here are
        // ignored.
        DovinaSticker s;
        s.id = Text(root, "id");
        s.name = Text(root, "name");
        if (const Json* shapes = Array(root, "blendShapes")) {
            for (const Json& item : *shapes) {
                if (!item.is_object()) throw BadRecord("a blend shape is not an object");
                s.blendShapes.emplace_back(Text(item, "name"), Number(item, "value"));
            }
        }
        s.position = Vector(root, "position");
        s.rotation = Rotation(root, "rotation");
        if (const Json* muscles = Array(root, "muscles")) {
            for (const Json& m : *muscles) {
                if (!m.is_number()) throw BadRecord("a muscle is not a number");
                s.muscles.push_back(m.get<float>());
            }
        }
        s.bodyPosition = Vector(root, "bodyPosition");
        s.bodyRotation = Rotation(root, "bodyRotation");
        s.background = Text(root, "background");
        if (const Json* decorations = Array(root, "decorations")) {
            for (const Json& item : *decorations) {
                if (!item.is_object()) throw BadRecord("a decoration is not an object");
                s.decorations.push_back({Text(item, "image"), Number(item, "x"), Number(item, "y"), Number(item, "w"), Number(item, "h"),
                                         Number(item, "rotation")});
            }
        }
        return s;
    } catch (const std::exception& e) {
        engine::Log::Warning(std::string("Sticker record refused: ") + e.what());
        return std::nullopt;
    }
}

// Uses the same keys FromJson reads, and the two must change together. The limits on text length,
// list size and total bytes are enforced only on reading, so a record has to stay within them to
// be loaded again.
std::string DovinaSticker::ToJson() const {
    Json root;
    root["id"] = id;
    root["name"] = name;
    Json shapes = Json::array();
    for (const auto& item : blendShapes) shapes.push_back(Json{{"name", item.name}, {"value", item.value}});
    root["blendShapes"] = std::move(shapes);
    root["position"] = VectorJson(position);
    root["rotation"] = RotationJson(rotation);
    root["muscles"] = muscles;
    root["bodyPosition"] = VectorJson(bodyPosition);
    root["bodyRotation"] = RotationJson(bodyRotation);
    root["background"] = background;
    Json decos = Json::array();
    for (const auto& d : decorations) {
        decos.push_back(Json{{"image", d.image}, {"x", d.x}, {"y", d.y}, {"w", d.w}, {"h", d.h}, {"rotation", d.rotation}});
    }
    root["decorations"] = std::move(decos);
    return root.dump();
}

std::vector<std::uint8_t> DovinaSticker::EncodeWithDPTSChunk(const engine::Texture2D& texture, const std::string& json) {
    std::vector<std::uint8_t> png = texture.EncodeToPNG();
    const auto& iend = APNGEncoder::IENDChunk();
    // A failed encoding yields too few bytes to hold even the signature and the end chunk, and
    // gives an empty result instead of a cut below zero.
    if (png.size() < APNGEncoder::Signature().size() + iend.size()) return {};
    // IEND must be the last chunk of a PNG, so it is cut off, the record is written in its place
    // and IEND is put back. With a 1000-byte PNG and 100 bytes of JSON that is 988 + 112 + 12 =
    // 1112 bytes, a chunk having 12 bytes of its own.
    png.resize(png.size() - iend.size());
    APNGEncoder::Chunk::Make(CHUNK_TYPE, std::vector<std::uint8_t>(json.begin(), json.end())).Write(png);
    png.insert(png.end(), iend.begin(), iend.end());
    return png;
}

bool DovinaSticker::DecodeWithDPTSChunk(const std::vector<std::uint8_t>* encodedPNG, std::unique_ptr<engine::Texture2D>& texture,
                                        std::string& json) {
    // Both outputs are emptied first, so a false return or an exception leaves nothing of an
    // earlier call in them. True means only that the picture decoded; json stays empty when the
    // PNG has no such chunk.
    json.clear();
    texture.reset();
    if (!encodedPNG) return false;
    auto decoded = std::make_unique<engine::Texture2D>(1, 1, engine::TextureFormat::RGBA32, false);
    const bool loaded = decoded->LoadImage(*encodedPNG, true);
    // Raises for bytes that are no PNG at all.
    if (auto chunk = APNGEncoder::Chunk::GetChunk(CHUNK_TYPE, *encodedPNG)) json.assign(chunk->begin(), chunk->end());
    // An image that does not decode is no sticker, whatever its chunks say.
    if (!loaded) {
        json.clear();
        return false;
    }
    texture = std::move(decoded);
    return true;
}

void DovinaSticker::ApplyPoseAndBlendShapes(IDovinaStickerContext& context, const DovinaSticker* sticker, bool poseOnly,
                                            bool applyRootTransform) {
    // No sticker means back to a neutral face: the blend shape weights are reset unless only the
    // pose was asked for, and pose and root stay as they are.
    if (!sticker) {
        if (!poseOnly) {
            if (engine::SkinnedMeshRenderer* skmr = context.CombinedRenderer()) MeshExtensions::ResetBlendShapeWeights(*skmr);
        }
        return;
    }
    if (!poseOnly) context.ApplyFacialExpressions(sticker->blendShapes);
    DovinaStickerPose pose;
    // The current pose is read first and then changed, so whatever the sticker does not supply
    // keeps its present value.
    if (context.GetHumanPose(pose)) {
        pose.bodyPosition = sticker->bodyPosition;
        pose.bodyRotation = sticker->bodyRotation;
        // Muscles are taken only when their number matches the avatar's own; otherwise the present
        // ones stay and just the body position and rotation change.
        if (!sticker->muscles.empty() && sticker->muscles.size() == pose.muscles.size()) pose.muscles = sticker->muscles;
        context.SetHumanPose(pose);
    }
    if (applyRootTransform) {
        engine::Transform* animated = context.AnimationTransform();
        // The root placement goes to the parent of the animated transform, not to that transform
        // itself, and is skipped when there is no parent.
        if (engine::Transform* parent = animated ? animated->Parent() : nullptr) {
            parent->SetLocalPosition(sticker->position);
            parent->SetLocalRotation(sticker->rotation);
        }
    }
}

DovinaSticker::Request::Request(std::string id, std::shared_ptr<DovinaAssetRequest> assetRequest, bool loadTexture)
    : request(std::move(assetRequest)), _loadTexture(loadTexture), _id(std::move(id)) {}

DovinaSticker::Request::~Request() = default;

// A request refused in Load is null here and counts as finished, so a caller waiting on it goes on
// and finds no sticker.
bool DovinaSticker::Request::keepWaiting() const { return request && request->keepWaiting(); }

void DovinaSticker::Request::Ensure() {
    if (decoded_ || !request || request->keepWaiting() || _sticker) return;
    const auto& result = request->GetResult();
    if (!result) return;
    // Set before decoding, so bytes that fail or raise are not decoded again by the next accessor.
    // A finished request without a result returns above and is looked at again next time.
    decoded_ = true;
    std::unique_ptr<engine::Texture2D> texture;
    std::string json;
    if (DecodeWithDPTSChunk(result->Bytes(), texture, json)) {
        if (auto record = FromJson(json)) {
            _sticker = std::make_unique<DovinaSticker>(std::move(*record));
            // A record without an id takes the one it was requested under.
            if (_sticker->id.empty()) _sticker->id = _id;
        }
        // Kept even when the record was refused, so StickerTexture can give a picture while
        // Sticker gives null.
        if (_loadTexture) _stickerTexture = std::move(texture);
    }
}

const DovinaSticker* DovinaSticker::Request::Sticker() {
    Ensure();
    return _sticker.get();
}

engine::Texture2D* DovinaSticker::Request::StickerTexture() {
    Ensure();
    return _stickerTexture.get();
}

// Ownership passes to the caller. The bytes are not decoded a second time, so StickerTexture and
// further calls give null afterwards.
std::unique_ptr<engine::Texture2D> DovinaSticker::Request::TakeStickerTexture() {
    Ensure();
    return std::move(_stickerTexture);
}

// The result is never null: an address that is refused is logged and gives a Request that is
// already finished and empty.
std::unique_ptr<DovinaSticker::Request> DovinaSticker::Load(const std::string& id, const std::string& url, bool loadTexture) {
    std::shared_ptr<DovinaAssetRequest> assetRequest;
    try {
        assetRequest = DovinaAssetRequest::Create(url, DovinaAssetRequest::AssetType::Bytes);
    } catch (const std::exception& e) {
        engine::Log::Warning(std::string("Sticker address refused: ") + e.what());
    }
    return std::make_unique<Request>(id, std::move(assetRequest), loadTexture);
}

} // namespace qv
