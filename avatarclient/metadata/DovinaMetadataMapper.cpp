/*
 * Turns a JSON text into an avatar metadata and back. On reading, the size is bounded before the
 * parse and the nesting during it; then known keys are checked and written over a new metadata,
 * and an absent key leaves its field as constructed. A helper that meets an unfit value throws,
 * and FromJson catches that, drops the half-filled metadata and hands back a message. On writing,
 * absent optionals and non-finite floats become null, which the reader accepts in those places.
 */
#include "avatarclient/metadata/DovinaMetadataMapper.h"

#include "avatarclient/metadata/DovinaMetadata.h"
#include "engine/Json.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace qv {

namespace {

using engine::Json;
using Metadata = DovinaMetadata;

struct Refused : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The shortest text that reads back as the same 32-bit float, so a written document reads back and
// writes again byte for byte.
Json FloatValue(float value) {
    // JSON has no NaN or infinity. ReadFloat skips null, so such a number reads back as the
    // field's default, for example an infinite scaleX as 1.
    if (!std::isfinite(value)) return nullptr;
    char text[32];
    auto [end, ec] = std::to_chars(text, text + sizeof text, value);
    if (ec != std::errc()) return nullptr;
    // The detour through text matters: 0.1f gives "0.1" and then the double 0.1, whereas widening
    // it directly would write 0.10000000149011612.
    double wide = 0.0;
    std::from_chars(text, end, wide);
    return wide;
}

Json VectorValue(const engine::Vector3& v) { return Json{{"x", FloatValue(v.x)}, {"y", FloatValue(v.y)}, {"z", FloatValue(v.z)}}; }

Json OptionalText(const std::optional<std::string>& text) { return text ? Json(*text) : Json(nullptr); }

// The pointer aims into the object, so it is valid only while the parsed document lives. nullptr
// means an absent key; a null value still gives a pointer.
const Json* Member(const Json& object, const char* key) {
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

[[noreturn]] void Refuse(const std::string& what) { throw Refused(what); }

std::string Text(const Json& value, const char* key) {
    // Null counts as empty, so a null "color" replaces the default FFFFFF with nothing, while a
    // missing one keeps it.
    if (value.is_null()) return {};
    if (!value.is_string()) Refuse(std::string("\"") + key + "\" is not a text");
    const auto& text = value.get_ref<const std::string&>();
    if (text.size() > Metadata::kMaxTextLength) Refuse(std::string("\"") + key + "\" is too long");
    return text;
}

void ReadText(const Json& object, const char* key, std::string& out) {
    if (const Json* value = Member(object, key)) out = Text(*value, key);
}

// Null and empty stay distinct: null clears the optional, "" stores an empty text.
void ReadOptionalText(const Json& object, const char* key, std::optional<std::string>& out) {
    const Json* value = Member(object, key);
    if (!value) return;
    if (value->is_null()) {
        out.reset();
        return;
    }
    out = Text(*value, key);
}

void ReadBool(const Json& object, const char* key, bool& out) {
    const Json* value = Member(object, key);
    if (!value) return;
    // Null is refused here, unlike for texts and floats.
    if (!value->is_boolean()) Refuse(std::string("\"") + key + "\" is not a bool");
    out = value->get<bool>();
}

void ReadFloat(const Json& object, const char* key, float& out) {
    const Json* value = Member(object, key);
    if (!value || value->is_null()) return;
    if (!value->is_number()) Refuse(std::string("\"") + key + "\" is not a number");
    const double number = value->get<double>();
    // Checked before the cast because converting a double beyond float's range is undefined; 1e39
    // is refused. The negated comparison makes NaN fail too.
    if (!(std::fabs(number) <= std::numeric_limits<float>::max())) Refuse(std::string("\"") + key + "\" is out of range");
    out = static_cast<float>(number);
}

void ReadVector(const Json& object, const char* key, engine::Vector3& out) {
    const Json* value = Member(object, key);
    if (!value || value->is_null()) return;
    if (!value->is_object()) Refuse(std::string("\"") + key + "\" is not a vector");
    ReadFloat(*value, "x", out.x);
    ReadFloat(*value, "y", out.y);
    ReadFloat(*value, "z", out.z);
}

const Json* Array(const Json& object, const char* key) {
    const Json* value = Member(object, key);
    // Absent and null look the same to the caller, which then keeps its current list, while an
    // empty array is returned and empties it.
    if (!value || value->is_null()) return nullptr;
    if (!value->is_array()) Refuse(std::string("\"") + key + "\" is not a list");
    if (value->size() > Metadata::kMaxItems) Refuse(std::string("\"") + key + "\" has too many items");
    return value;
}

const Json& Element(const Json& element, const char* key) {
    if (!element.is_object()) Refuse(std::string("an item of \"") + key + "\" is not an object");
    return element;
}

Metadata::Property ReadProperty(const Json& object) {
    Metadata::Property property;
    ReadText(object, "name", property.name);
    ReadText(object, "value", property.value);
    ReadText(object, "color", property.color);
    // An absent or null transform leaves the optional empty. A present one starts from a
    // default-constructed placement, so {"enabled": true} alone keeps the default translate and
    // scale.
    if (const Json* transform = Member(object, "transform"); transform && !transform->is_null()) {
        if (!transform->is_object()) Refuse("\"transform\" is not an object");
        Metadata::PropertyTransform value;
        ReadBool(*transform, "enabled", value.enabled);
        ReadVector(*transform, "translate", value.translate);
        ReadVector(*transform, "scale", value.scale);
        property.transform = value;
    }
    return property;
}

// Only the name and the nine numbers come from the document; bone, expression and isInitialized
// keep their initial values. Omitted scales stay 1, the other numbers 0.
Metadata::DeformationItem ReadDeformation(const Json& object) {
    Metadata::DeformationItem item;
    ReadText(object, "name", item.name);
    ReadFloat(object, "positionX", item.positionX);
    ReadFloat(object, "positionY", item.positionY);
    ReadFloat(object, "positionZ", item.positionZ);
    ReadFloat(object, "rotationX", item.rotationX);
    ReadFloat(object, "rotationY", item.rotationY);
    ReadFloat(object, "rotationZ", item.rotationZ);
    ReadFloat(object, "scaleX", item.scaleX);
    ReadFloat(object, "scaleY", item.scaleY);
    ReadFloat(object, "scaleZ", item.scaleZ);
    return item;
}

void Read(const Json& document, Metadata& metadata) {
    if (!document.is_object()) Refuse("the document is not an object");
    ReadOptionalText(document, "characterId", metadata.characterId);
    ReadOptionalText(document, "Name", metadata.Name);
    ReadBool(document, "IsMale", metadata.IsMale);
    if (const Json* list = Array(document, "Properties")) {
        // The document's list replaces the present one whole, with no merging by name; duplicates
        // and unknown names are kept as they come.
        metadata.Properties.clear();
        for (const auto& element : *list) metadata.Properties.push_back(ReadProperty(Element(element, "Properties")));
    }
    if (const Json* list = Array(document, "BlendShapes")) {
        metadata.BlendShapes.clear();
        for (const auto& element : *list) {
            const Json& object = Element(element, "BlendShapes");
            Metadata::BlendShapeItem item;
            ReadText(object, "name", item.name);
            ReadFloat(object, "value", item.value);
            metadata.BlendShapes.push_back(std::move(item));
        }
    }
    if (const Json* value = Member(document, "Deformations")) {
        // Null must be told apart before Array is asked: it removes the deformations, while a
        // missing key leaves them and [] stores an empty list.
        if (value->is_null()) {
            metadata.Deformations.reset();
        } else if (const Json* list = Array(document, "Deformations")) {
            std::vector<Metadata::DeformationItem> items;
            for (const auto& element : *list) items.push_back(ReadDeformation(Element(element, "Deformations")));
            metadata.Deformations = std::move(items);
        }
    }
    if (const Json* value = Member(document, "timestamp")) {
        // The parser stores non-negative integers as unsigned, so 9223372036854775808 passes the
        // integer test but would not fit int64; the second test stops it. 5.0 counts as a float
        // and is refused, as is null.
        if (!value->is_number_integer() || (value->is_number_unsigned() && value->get<std::uint64_t>() > INT64_MAX)) {
            Refuse("\"timestamp\" is not a whole number");
        }
        metadata.timestamp = value->get<std::int64_t>();
    }
    ReadBool(document, "DeformationIsDirty", metadata.DeformationIsDirty);
}

} // namespace

std::unique_ptr<DovinaMetadata> DovinaMetadataMapper::FromJson(std::string_view json, std::string& error) {
    if (json.size() > Metadata::kMaxDocumentBytes) {
        error = "the metadata document is larger than 1 MB";
        return nullptr;
    }
    try {
        // Runs during the parse, so deep nesting stops it before the whole tree is built. The
        // outermost value has depth 0; depth 16 passes and 17 throws. Returning true keeps the
        // value.
        Json::parser_callback_t bound = [](int depth, Json::parse_event_t, Json&) {
            if (depth > Metadata::kMaxDocumentDepth) throw Refused("the metadata document is nested too deeply");
            return true;
        };
        const Json document = Json::parse(json.begin(), json.end(), bound);
        auto metadata = std::make_unique<DovinaMetadata>();
        Read(document, *metadata);
        return metadata;
    } catch (const Refused& refused) {
        error = std::string("the metadata document is refused: ") + refused.what();
    } catch (const Json::exception& failure) {
        // An empty text also ends here, since it holds no JSON value.
        error = std::string("the metadata document is not JSON: ") + failure.what();
    }
    return nullptr;
}

std::string DovinaMetadataMapper::ToJson(const DovinaMetadata& metadata) {
    // Explicitly an array: a default Json is null and would stay so with no properties, and the
    // reader takes null as keeping its list, not emptying it.
    Json properties = Json::array();
    for (const auto& property : metadata.Properties) {
        Json transform = nullptr;
        if (property.transform) {
            transform = Json{{"enabled", property.transform->enabled},
                             {"translate", VectorValue(property.transform->translate)},
                             {"scale", VectorValue(property.transform->scale)}};
        }
        properties.push_back(
            Json{{"name", property.name}, {"value", property.value}, {"color", property.color}, {"transform", transform}});
    }
    Json blendShapes = Json::array();
    for (const auto& item : metadata.BlendShapes) blendShapes.push_back(Json{{"name", item.name}, {"value", FloatValue(item.value)}});
    // Stays null without deformations and becomes [] for a present but empty list, so both read
    // back as they were.
    Json deformations = nullptr;
    if (metadata.Deformations) {
        deformations = Json::array();
        for (const auto& item : *metadata.Deformations) {
            deformations.push_back(Json{{"name", item.name},
                                        {"positionX", FloatValue(item.positionX)},
                                        {"positionY", FloatValue(item.positionY)},
                                        {"positionZ", FloatValue(item.positionZ)},
                                        {"rotationX", FloatValue(item.rotationX)},
                                        {"rotationY", FloatValue(item.rotationY)},
                                        {"rotationZ", FloatValue(item.rotationZ)},
                                        {"scaleX", FloatValue(item.scaleX)},
                                        {"scaleY", FloatValue(item.scaleY)},
                                        {"scaleZ", FloatValue(item.scaleZ)}});
        }
    }
    Json document = {{"characterId", OptionalText(metadata.characterId)},
                     {"Name", OptionalText(metadata.Name)},
                     {"IsMale", metadata.IsMale},
                     {"Properties", std::move(properties)},
                     {"BlendShapes", std::move(blendShapes)},
                     {"Deformations", std::move(deformations)},
                     {"timestamp", metadata.timestamp},
                     {"DeformationIsDirty", metadata.DeformationIsDirty}};
    // Compact, with UTF-8 left unescaped. Invalid bytes become the replacement character; the
    // default handler would throw, and one bad byte in a name would stop the whole document from
    // being written.
    return document.dump(-1, ' ', false, Json::error_handler_t::replace);
}

} // namespace qv
