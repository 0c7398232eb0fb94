/*
 * Converts content records to and from protobuf wire bytes. Most types pass through a generated
 * message: ToPb or a Serialize overload fills it, Parse and FromPb bring it back. Material
 * properties and grids are written by hand, because their field order or nesting has to be
 * controlled here. A grid is a graph that may contain cycles, so each unit is written in full once
 * and later mentions carry its key; writer and reader number units in the same order and keep
 * explicit stacks. Malformed input ends in SerializationError.
 */
#include "contentfile/QuorvaneAOTSerializer.h"

#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/unknown_field_set.h>
#include <google/protobuf/wire_format_lite.h>

#include <algorithm>
#include <limits>
#include <set>
#include <typeindex>
#include <unordered_map>

#include "contentfile/proto/serialized.pb.h"

namespace qv {
namespace {

namespace gp = google::protobuf;
using Bytes = QuorvaneAOTSerializer::Bytes;
using Span = QuorvaneAOTSerializer::Span;

// ---- small wire writer for what the library cannot order for us ----

void PutVarint(std::string& out, std::uint64_t v) {
    // Seven bits go out per byte, lowest group first, with the high bit set while more follow. For
    // 300 the first byte is 0xAC (the cast drops the higher bits), then 300 >> 7 leaves 2, giving
    // AC 02.
    while (v >= 0x80) {
        out.push_back(static_cast<char>(v | 0x80));
        v >>= 7;
    }
    out.push_back(static_cast<char>(v));
}
std::size_t VarintSize(std::uint64_t v) {
    // Must agree with PutVarint byte for byte, since the grid writer announces lengths before the
    // bytes exist. Zero still takes one byte; 300 takes two.
    std::size_t n = 1;
    while (v >= 0x80) {
        v >>= 7;
        ++n;
    }
    return n;
}
// int32 values go out sign-extended to 64 bits, as the wire format defines.
std::uint64_t Int32Wire(std::int32_t v) { return static_cast<std::uint64_t>(static_cast<std::int64_t>(v)); }
// The field number sits above the three wire type bits. Field 3 with type 2 gives 0x1A, one byte;
// field 100 with type 2 gives 802, which goes out as A2 06.
void PutTag(std::string& out, int field, int wireType) { PutVarint(out, static_cast<std::uint64_t>(field) << 3 | wireType); }
void PutLengthDelimited(std::string& out, int field, const std::string& body) {
    // The body has to be fully encoded beforehand, because its length precedes it. An empty body
    // still leaves a tag and a zero length, so the field counts as present.
    PutTag(out, field, 2);
    PutVarint(out, body.size());
    out += body;
}

Bytes ToBytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

// ---- model <-> message helpers: zero values stay unset so they are not written ----

void SetFloat(float v, auto&& setter) {
    if (v != 0.0f) setter(v);  // -0.0 compares equal to 0; NaN does not
}
void SetInt(std::int64_t v, auto&& setter) {
    if (v != 0) setter(v);
}
void SetText(const std::optional<std::string>& v, auto&& setter) {
    // Unlike a zero number, an empty string is set: absent and empty text stay distinct, and
    // TextOf tells them apart by the has flag.
    if (v) setter(*v);
}
std::optional<std::string> TextOf(bool has, const std::string& v) {
    return has ? std::optional<std::string>(v) : std::nullopt;
}

// Wire types a field cannot take end up among the unknown fields; refuse them.
void CheckWireTypes(const gp::Message& m) {
    const gp::Reflection* refl = m.GetReflection();
    const gp::Descriptor* desc = m.GetDescriptor();
    const gp::UnknownFieldSet& unknown = refl->GetUnknownFields(m);
    for (int i = 0; i < unknown.field_count(); ++i) {
        // The parser accepts a known field number with a wrong wire type and files it here, where
        // its value would be lost silently. Numbers the message type does not define are let
        // through.
        if (desc->FindFieldByNumber(unknown.field(i).number())) {
            throw SerializationError(desc->name() + ": field " + std::to_string(unknown.field(i).number()) +
                                     " has a wire type it cannot take");
        }
    }
    std::vector<const gp::FieldDescriptor*> fields;
    // ListFields reports just the fields that are set, so the recursion follows the data present
    // and not the whole schema.
    refl->ListFields(m, &fields);
    for (const auto* f : fields) {
        if (f->cpp_type() != gp::FieldDescriptor::CPPTYPE_MESSAGE) continue;
        if (f->is_repeated()) {
            for (int j = 0; j < refl->FieldSize(m, f); ++j) CheckWireTypes(refl->GetRepeatedMessage(m, f, j));
        } else {
            CheckWireTypes(refl->GetMessage(m, f));
        }
    }
}

template <class M>
M Parse(Span bytes) {
    M m;
    // ParseFromArray takes its size as an int, so a larger span is refused before the cast could
    // change the length.
    if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()) ||
        !m.ParseFromArray(bytes.data(), static_cast<int>(bytes.size()))) {
        throw SerializationError(M::descriptor()->name() + ": truncated or malformed message");
    }
    CheckWireTypes(m);
    return m;
}

// ---- per type ----

pb::SerializedVector3 ToPb(const SerializedVector3& v) {
    pb::SerializedVector3 m;
    SetFloat(v.x, [&](float f) { m.set_x(f); });
    SetFloat(v.y, [&](float f) { m.set_y(f); });
    SetFloat(v.z, [&](float f) { m.set_z(f); });
    return m;
}
SerializedVector3 FromPb(const pb::SerializedVector3& m) { return {m.x(), m.y(), m.z()}; }

pb::SerializedAnimationKeyFrame ToPb(const SerializedAnimationKeyFrame& k) {
    pb::SerializedAnimationKeyFrame m;
    SetFloat(k.Time, [&](float f) { m.set_time(f); });
    SetFloat(k.Value, [&](float f) { m.set_value(f); });
    SetFloat(k.InTagent, [&](float f) { m.set_in_tagent(f); });
    SetFloat(k.OutTangent, [&](float f) { m.set_out_tangent(f); });
    return m;
}
SerializedAnimationKeyFrame FromPb(const pb::SerializedAnimationKeyFrame& m) {
    // Values are matched by position, so their order here must follow the member order of the
    // struct.
    return {m.time(), m.value(), m.in_tagent(), m.out_tangent()};
}

pb::SerializedMaterialName ToPb(const SerializedMaterialName& n) {
    pb::SerializedMaterialName m;
    SetText(n.CGMaterial, [&](const std::string& s) { m.set_cg_material(s); });
    SetText(n.GLSLMaterial, [&](const std::string& s) { m.set_glsl_material(s); });
    return m;
}
SerializedMaterialName FromPb(const pb::SerializedMaterialName& m) {
    return {TextOf(m.has_cg_material(), m.cg_material()), TextOf(m.has_glsl_material(), m.glsl_material())};
}

pb::SerializedShaderName ToPb(const SerializedShaderName& n) {
    pb::SerializedShaderName m;
    SetText(n.CGShader, [&](const std::string& s) { m.set_cg_shader(s); });
    SetText(n.GLSLSHader, [&](const std::string& s) { m.set_glsl_shader(s); });
    return m;
}
SerializedShaderName FromPb(const pb::SerializedShaderName& m) {
    return {TextOf(m.has_cg_shader(), m.cg_shader()), TextOf(m.has_glsl_shader(), m.glsl_shader())};
}

pb::PhonemeContainer ToPb(const PhonemeContainer& p) {
    pb::PhonemeContainer m;
    SetFloat(p.Start, [&](float f) { m.set_start(f); });
    SetFloat(p.End, [&](float f) { m.set_end(f); });
    SetText(p.Phoneme, [&](const std::string& s) { m.set_phoneme(s); });
    return m;
}
PhonemeContainer FromPb(const pb::PhonemeContainer& m) {
    return {m.start(), m.end(), TextOf(m.has_phoneme(), m.phoneme())};
}

pb::PhonemeList ToPb(const PhonemeList& l) {
    pb::PhonemeList m;
    // An absent list and an empty one both write no entries, and the reader turns zero entries
    // into an absent list.
    if (l.Phonemes) {
        for (const auto& p : *l.Phonemes) *m.add_phonemes() = ToPb(p);
    }
    return m;
}
PhonemeList FromPb(const pb::PhonemeList& m) {
    PhonemeList l;
    if (m.phonemes_size() > 0) {
        l.Phonemes.emplace();
        l.Phonemes->reserve(static_cast<std::size_t>(m.phonemes_size()));
        for (const auto& p : m.phonemes()) l.Phonemes->push_back(FromPb(p));
    }
    return l;
}

// The subtype field comes first, then field 1: the order the wire format's library would not choose.
std::string EncodeProperty(const SerializedMaterialProperty& p) {
    std::string out;
    // The kind of the property is carried by which field number is written, even when all its
    // values are zero: a float property of 0 becomes E2 12 00, the tag of field 300 and an empty
    // body. An alternative that matches none of the branches writes nothing.
    std::visit(
        [&](const auto& sub) {
            using T = std::decay_t<decltype(sub)>;
            if constexpr (std::is_same_v<T, SerializedMaterialVectorProperty>) {
                pb::SerializedMaterialVectorProperty m;
                SetFloat(sub.X, [&](float f) { m.set_x(f); });
                SetFloat(sub.Y, [&](float f) { m.set_y(f); });
                SetFloat(sub.Z, [&](float f) { m.set_z(f); });
                SetFloat(sub.W, [&](float f) { m.set_w(f); });
                PutLengthDelimited(out, 100, m.SerializeAsString());
            } else if constexpr (std::is_same_v<T, SerializedMaterialColorProperty>) {
                pb::SerializedMaterialColorProperty m;
                SetFloat(sub.R, [&](float f) { m.set_r(f); });
                SetFloat(sub.G, [&](float f) { m.set_g(f); });
                SetFloat(sub.B, [&](float f) { m.set_b(f); });
                SetFloat(sub.A, [&](float f) { m.set_a(f); });
                PutLengthDelimited(out, 200, m.SerializeAsString());
            } else if constexpr (std::is_same_v<T, SerializedMaterialFloatProperty>) {
                pb::SerializedMaterialFloatProperty m;
                SetFloat(sub.Val, [&](float f) { m.set_val(f); });
                PutLengthDelimited(out, 300, m.SerializeAsString());
            } else if constexpr (std::is_same_v<T, SerializedMaterialTextureProperty>) {
                pb::SerializedMaterialTextureProperty m;
                SetInt(sub.ReferenceID, [&](std::int64_t v) { m.set_reference_id(static_cast<std::uint32_t>(v)); });
                PutLengthDelimited(out, 400, m.SerializeAsString());
            }
        },
        p.subtype);
    // Zero is left out, as in the other messages. A negative type takes ten bytes, because
    // Int32Wire extends its sign to 64 bits.
    if (p.PropertyType != 0) {
        PutTag(out, 1, 0);
        PutVarint(out, Int32Wire(p.PropertyType));
    }
    return out;
}

SerializedMaterialProperty FromPb(const pb::SerializedMaterialProperty& m) {
    SerializedMaterialProperty p;
    p.PropertyType = m.property_type();
    // The subtype is chosen by the field found in the message, not by PropertyType; the two are
    // not compared. Without such a field, subtype keeps its initial value.
    switch (m.subtype_case()) {
        case pb::SerializedMaterialProperty::kVectorProperty: {
            const auto& s = m.vector_property();
            p.subtype = SerializedMaterialVectorProperty{s.x(), s.y(), s.z(), s.w()};
            break;
        }
        case pb::SerializedMaterialProperty::kColorProperty: {
            const auto& s = m.color_property();
            p.subtype = SerializedMaterialColorProperty{s.r(), s.g(), s.b(), s.a()};
            break;
        }
        case pb::SerializedMaterialProperty::kFloatProperty:
            p.subtype = SerializedMaterialFloatProperty{m.float_property().val()};
            break;
        case pb::SerializedMaterialProperty::kTextureProperty:
            p.subtype = SerializedMaterialTextureProperty{m.texture_property().reference_id()};
            break;
        case pb::SerializedMaterialProperty::SUBTYPE_NOT_SET:
            break;
    }
    return p;
}

// ---- grid ----

struct GridGraph {
    // The one owner of all units read from a message. Neighbour lists hold plain pointers, so
    // cycles cause no ownership loops, and unit addresses stay fixed while the vector grows. Since
    // the list is flat, releasing a long chain of units does not recurse.
    std::vector<std::unique_ptr<GridUnit>> units;
};

// Fields that follow the neighbour list. GridHead covers fields 1 and 2, the neighbours are field
// 3, and this covers 4 to 6, so a unit's fields come out in ascending order. A position at the
// origin is still written, as an empty message, which keeps it distinct from no position.
std::string GridTail(const GridUnit& u) {
    std::string out;
    if (u.actualPosition) PutLengthDelimited(out, 4, ToPb(*u.actualPosition).SerializeAsString());
    if (u.walkable != 0) {
        PutTag(out, 5, 0);
        PutVarint(out, u.walkable);
    }
    if (u.enabled != 0) {
        PutTag(out, 6, 0);
        PutVarint(out, u.enabled);
    }
    return out;
}
std::string GridHead(const GridUnit& u) {
    std::string out;
    if (u.X != 0) {
        PutTag(out, 1, 0);
        PutVarint(out, Int32Wire(u.X));
    }
    if (u.Y != 0) {
        PutTag(out, 2, 0);
        PutVarint(out, Int32Wire(u.Y));
    }
    return out;
}

} // namespace

// ---- keys ----

int QuorvaneAOTSerializer::GetKeyImpl(const std::type_info& type) {
    // Built once, on the first call. The four material subtypes share key 12 with
    // SerializedMaterialProperty, so a key does not identify a single type. Types outside the
    // table give -1.
    static const std::unordered_map<std::type_index, int> keys = {
        {typeid(SerializedMaterialVectorProperty), 12},
        {typeid(SerializedMaterialColorProperty), 12},
        {typeid(SerializedMaterialFloatProperty), 12},
        {typeid(SerializedMaterialTextureProperty), 12},
        {typeid(SerializedFieldData), 4},
        {typeid(SerializedCollectionData), 5},
        {typeid(WeightTable), 6},
        {typeid(GridUnit), 7},
        {typeid(SerializedVector3), 8},
        {typeid(SerializedAnimationKeyFrame), 9},
        {typeid(SerializedAnimationClip), 10},
        {typeid(SerializedMaterial), 11},
        {typeid(SerializedMaterialProperty), 12},
        {typeid(SerializedMaterialName), 13},
        {typeid(SerializedShaderName), 14},
        {typeid(PhonemeList), 15},
        {typeid(PhonemeContainer), 16},
        {typeid(SerializedAnimationClip::Channel), 17},
        {typeid(SerializedMaterial::Property), 18},
    };
    auto it = keys.find(type);
    return it == keys.end() ? -1 : it->second;
}

// ---- encoding ----

Bytes QuorvaneAOTSerializer::Serialize(const SerializedFieldData& v) {
    pb::SerializedFieldData m;
    SetInt(v.type, [&](std::int64_t x) { m.set_type(static_cast<std::int32_t>(x)); });
    SetText(v.typeName, [&](const std::string& s) { m.set_type_name(s); });
    SetInt(v.assemblyType, [&](std::int64_t x) { m.set_assembly_type(static_cast<std::int32_t>(x)); });
    // False is left unset, by the same rule as zero numbers.
    if (v.arrayItem) m.set_array_item(true);
    SetText(v.fieldName, [&](const std::string& s) { m.set_field_name(s); });
    return ToBytes(m.SerializeAsString());
}

Bytes QuorvaneAOTSerializer::Serialize(const SerializedCollectionData& v) {
    pb::SerializedCollectionData m;
    SetInt(v.type, [&](std::int64_t x) { m.set_type(static_cast<std::int32_t>(x)); });
    SetText(v.typeName, [&](const std::string& s) { m.set_type_name(s); });
    SetInt(v.assemblyType, [&](std::int64_t x) { m.set_assembly_type(static_cast<std::int32_t>(x)); });
    SetInt(v.count, [&](std::int64_t x) { m.set_count(static_cast<std::int32_t>(x)); });
    // The ids are written independently of count, and the two are not compared. An empty list adds
    // nothing and reads back as absent.
    if (v.itemIDs) {
        for (std::uint32_t id : *v.itemIDs) m.add_item_ids(id);
    }
    SetText(v.fieldName, [&](const std::string& s) { m.set_field_name(s); });
    return ToBytes(m.SerializeAsString());
}

Bytes QuorvaneAOTSerializer::Serialize(const WeightTable& v) {
    pb::WeightTable m;
    SetText(v.BoneName0, [&](const std::string& s) { m.set_bone_name0(s); });
    SetText(v.BoneName1, [&](const std::string& s) { m.set_bone_name1(s); });
    SetText(v.BoneName2, [&](const std::string& s) { m.set_bone_name2(s); });
    SetText(v.BoneName3, [&](const std::string& s) { m.set_bone_name3(s); });
    SetFloat(v.Weight0, [&](float f) { m.set_weight0(f); });
    SetFloat(v.Weight1, [&](float f) { m.set_weight1(f); });
    SetFloat(v.Weight2, [&](float f) { m.set_weight2(f); });
    SetFloat(v.Weight3, [&](float f) { m.set_weight3(f); });
    return ToBytes(m.SerializeAsString());
}

Bytes QuorvaneAOTSerializer::Serialize(const SerializedVector3& v) { return ToBytes(ToPb(v).SerializeAsString()); }
Bytes QuorvaneAOTSerializer::Serialize(const SerializedAnimationKeyFrame& v) {
    return ToBytes(ToPb(v).SerializeAsString());
}

Bytes QuorvaneAOTSerializer::Serialize(const SerializedAnimationClip& v) {
    pb::SerializedAnimationClip m;
    if (v.AnimationChannels) {
        // Entries keep the order of the list. A channel without frames still gets an entry holding
        // its id, so it is not lost.
        for (const auto& [id, frames] : *v.AnimationChannels) {
            auto* entry = m.add_animation_channels();
            entry->set_key(id);  // the channel id is written also when 0
            for (const auto& k : frames) *entry->add_value() = ToPb(k);
        }
    }
    SetInt(v.PostWrapMode, [&](std::int64_t x) { m.set_post_wrap_mode(static_cast<std::int32_t>(x)); });
    SetInt(v.PreWrapMode, [&](std::int64_t x) { m.set_pre_wrap_mode(static_cast<std::int32_t>(x)); });
    return ToBytes(m.SerializeAsString());
}

Bytes QuorvaneAOTSerializer::Serialize(const SerializedMaterialName& v) { return ToBytes(ToPb(v).SerializeAsString()); }
Bytes QuorvaneAOTSerializer::Serialize(const SerializedShaderName& v) { return ToBytes(ToPb(v).SerializeAsString()); }
// Goes through EncodeProperty and not a generated message, whose serializer would put field 1
// before the subtype.
Bytes QuorvaneAOTSerializer::Serialize(const SerializedMaterialProperty& v) { return ToBytes(EncodeProperty(v)); }

Bytes QuorvaneAOTSerializer::Serialize(const SerializedMaterial& v) {
    // Assembled by hand because the entries embed the bytes of EncodeProperty; passing them
    // through a generated message would reorder their fields.
    std::string out;
    if (v.DisplayName) PutLengthDelimited(out, 1, *v.DisplayName);
    if (v.MaterialName) PutLengthDelimited(out, 2, ToPb(*v.MaterialName).SerializeAsString());
    if (v.ShaderName) PutLengthDelimited(out, 3, ToPb(*v.ShaderName).SerializeAsString());
    if (v.MaterialProperties) {
        for (const auto& [name, property] : *v.MaterialProperties) {
            std::string entry;
            // The name is written even when empty, because the reader refuses an entry without
            // one. A missing property leaves an entry with just its name, which reads back as a
            // name with no property.
            PutLengthDelimited(entry, 1, name);
            if (property) PutLengthDelimited(entry, 2, EncodeProperty(*property));
            PutLengthDelimited(out, 4, entry);
        }
    }
    return ToBytes(out);
}

Bytes QuorvaneAOTSerializer::Serialize(const PhonemeContainer& v) { return ToBytes(ToPb(v).SerializeAsString()); }
Bytes QuorvaneAOTSerializer::Serialize(const PhonemeList& v) { return ToBytes(ToPb(v).SerializeAsString()); }

// Units are numbered in the order their envelopes begin (pre-order); a unit's size depends only on units with
// higher numbers, so sizes are summed from the last unit back, and the bytes are written without recursion.
Bytes QuorvaneAOTSerializer::Serialize(const GridUnit& head) {
    // One entry of a neighbour list: either the first mention of a unit, which will contain that
    // unit in full, or a reference to a key already given out.
    struct Item {
        bool isNew;
        std::uint32_t key;
    };
    // What the first walk learns about a unit. The size counts the unit's own fields, with its
    // neighbours nested inside, but not the tag and length put before it.
    struct Node {
        const GridUnit* unit;
        std::vector<Item> items;
        std::string head, tail;
        std::uint64_t size = 0;
    };
    std::vector<Node> nodes;
    std::unordered_map<const GridUnit*, std::uint32_t> keyOf;
    nodes.push_back({&head, {}, {}, {}});
    // The starting unit gets key 0 before the walk, so a neighbour that leads back to it becomes a
    // reference.
    keyOf.emplace(&head, 0);
    struct Cursor {
        std::uint32_t key;
        std::size_t next;
    };
    std::vector<Cursor> stack{{0, 0}};
    // Gives out keys in first-visit order. If A lists B and C, and B lists A and C, then A is 0, B
    // is 1, B's entries are a reference to 0 and new unit 2, and back in A the entry for C is a
    // reference to 2.
    while (!stack.empty()) {
        // The key is copied and nodes is indexed afresh each time, because the push_back calls
        // below may move the elements of both vectors.
        const std::uint32_t k = stack.back().key;
        const GridUnit* u = nodes[k].unit;
        if (!u->adjacentTiles || stack.back().next >= u->adjacentTiles->size()) {
            stack.pop_back();
            continue;
        }
        // The cursor moves on before a new unit is pushed, so the walk resumes at the following
        // neighbour when it returns here.
        const GridUnit* n = (*u->adjacentTiles)[stack.back().next++];
        // A null neighbour writes nothing, so the list read back is shorter by that entry.
        if (!n) continue;
        if (auto it = keyOf.find(n); it != keyOf.end()) {
            nodes[k].items.push_back({false, it->second});
            continue;
        }
        // The reader keeps keys as signed 32-bit numbers, so the count must stay within that
        // range.
        if (nodes.size() >= static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
            throw SerializationError("GridUnit: too many units");
        }
        const auto newKey = static_cast<std::uint32_t>(nodes.size());
        keyOf.emplace(n, newKey);
        nodes.push_back({n, {}, {}, {}});
        nodes[k].items.push_back({true, newKey});
        stack.push_back({newKey, 0});
    }

    auto envelopeSize = [&](const Item& item) -> std::uint64_t {
        // Fields 1, 2 and 10 all have one-byte tags, hence the plain 1s. A reference to key 2
        // takes 2 bytes; new key 1 with a 5-byte unit takes 1 + 1 + 1 + 1 + 5 = 9.
        if (!item.isNew) return 1 + VarintSize(item.key);
        const std::uint64_t unitSize = nodes[item.key].size;
        return 1 + VarintSize(item.key) + 1 + VarintSize(unitSize) + unitSize;
    };
    // Runs backwards so that the size of each newly introduced unit is ready before the unit that
    // contains it is summed. The decrement inside the condition lets the unsigned index stop after
    // 0.
    for (std::size_t i = nodes.size(); i-- > 0;) {
        Node& node = nodes[i];
        node.head = GridHead(*node.unit);
        node.tail = GridTail(*node.unit);
        std::uint64_t size = node.head.size() + node.tail.size();
        for (const Item& item : node.items) {
            const std::uint64_t env = envelopeSize(item);
            // One byte for the tag of field 3, then the length prefix, then the envelope. A 2-byte
            // reference therefore adds 4 bytes to its unit.
            size += 1 + VarintSize(env) + env;
        }
        node.size = size;
    }

    // Second walk over the recorded entries, in the same order as the first. A head with X = 1 and
    // one neighbour with X = 2 that points back gives 08 01 1A 0A 10 01 52 06 08 02 1A 02 08 00:
    // the inner unit is 6 bytes, its envelope 10, the whole 14.
    std::string out;
    out.reserve(static_cast<std::size_t>(nodes[0].size));
    out += nodes[0].head;
    stack.assign(1, {0, 0});
    while (!stack.empty()) {
        // This reference holds until the push_back at the end of the round may move the stack;
        // nothing uses it after that.
        Cursor& c = stack.back();
        Node& node = nodes[c.key];
        // The tail can go out now that every neighbour, with all it contains, has been written.
        if (c.next >= node.items.size()) {
            out += node.tail;
            stack.pop_back();
            continue;
        }
        const Item item = node.items[c.next++];
        PutTag(out, 3, 2);
        // The announced length must equal the bytes written for this envelope, here and in the
        // later rounds, since the reader closes the envelope exactly there.
        PutVarint(out, envelopeSize(item));
        if (!item.isNew) {
            PutTag(out, 1, 0);
            PutVarint(out, item.key);
            continue;
        }
        // The new key goes before the unit, because the reader refuses a unit whose key it has not
        // yet seen.
        PutTag(out, 2, 0);
        PutVarint(out, item.key);
        PutTag(out, 10, 2);
        PutVarint(out, nodes[item.key].size);
        out += nodes[item.key].head;
        // So far just the head of this unit is out; the following rounds add its neighbours and
        // tail before returning to the unit that contains it.
        stack.push_back({item.key, 0});
    }
    return ToBytes(out);
}

// ---- decoding ----

template <>
SerializedFieldData QuorvaneAOTSerializer::Deserialize<SerializedFieldData>(Span bytes) {
    const auto m = Parse<pb::SerializedFieldData>(bytes);
    return {m.type(), TextOf(m.has_type_name(), m.type_name()), m.assembly_type(), m.array_item(),
            TextOf(m.has_field_name(), m.field_name())};
}

template <>
SerializedCollectionData QuorvaneAOTSerializer::Deserialize<SerializedCollectionData>(Span bytes) {
    const auto m = Parse<pb::SerializedCollectionData>(bytes);
    SerializedCollectionData v;
    v.type = m.type();
    v.typeName = TextOf(m.has_type_name(), m.type_name());
    v.assemblyType = m.assembly_type();
    v.count = m.count();
    // An empty id list stays absent, as no ids on the wire cannot be told from an empty list.
    if (m.item_ids_size() > 0) v.itemIDs.emplace(m.item_ids().begin(), m.item_ids().end());
    v.fieldName = TextOf(m.has_field_name(), m.field_name());
    return v;
}

template <>
WeightTable QuorvaneAOTSerializer::Deserialize<WeightTable>(Span bytes) {
    const auto m = Parse<pb::WeightTable>(bytes);
    return {TextOf(m.has_bone_name0(), m.bone_name0()),
            TextOf(m.has_bone_name1(), m.bone_name1()),
            TextOf(m.has_bone_name2(), m.bone_name2()),
            TextOf(m.has_bone_name3(), m.bone_name3()),
            m.weight0(),
            m.weight1(),
            m.weight2(),
            m.weight3()};
}

template <>
SerializedVector3 QuorvaneAOTSerializer::Deserialize<SerializedVector3>(Span bytes) {
    return FromPb(Parse<pb::SerializedVector3>(bytes));
}

template <>
SerializedAnimationKeyFrame QuorvaneAOTSerializer::Deserialize<SerializedAnimationKeyFrame>(Span bytes) {
    return FromPb(Parse<pb::SerializedAnimationKeyFrame>(bytes));
}

template <>
SerializedAnimationClip QuorvaneAOTSerializer::Deserialize<SerializedAnimationClip>(Span bytes) {
    const auto m = Parse<pb::SerializedAnimationClip>(bytes);
    SerializedAnimationClip v;
    v.PostWrapMode = m.post_wrap_mode();
    v.PreWrapMode = m.pre_wrap_mode();
    if (m.animation_channels_size() > 0) {
        v.AnimationChannels.emplace();
        std::set<std::int32_t> seen;
        for (const auto& entry : m.animation_channels()) {
            // Channels are a plain repeated field, so the parser lets duplicates through. They are
            // refused because GetChannel returns the first match and the second would be out of
            // its reach.
            if (!seen.insert(entry.key()).second) {
                throw SerializationError("SerializedAnimationClip: channel " + std::to_string(entry.key()) +
                                         " occurs twice");
            }
            std::vector<SerializedAnimationKeyFrame> frames;
            frames.reserve(static_cast<std::size_t>(entry.value_size()));
            for (const auto& k : entry.value()) frames.push_back(FromPb(k));
            v.AnimationChannels->emplace_back(entry.key(), std::move(frames));
        }
    }
    return v;
}

template <>
SerializedMaterialName QuorvaneAOTSerializer::Deserialize<SerializedMaterialName>(Span bytes) {
    return FromPb(Parse<pb::SerializedMaterialName>(bytes));
}

template <>
SerializedShaderName QuorvaneAOTSerializer::Deserialize<SerializedShaderName>(Span bytes) {
    return FromPb(Parse<pb::SerializedShaderName>(bytes));
}

template <>
SerializedMaterialProperty QuorvaneAOTSerializer::Deserialize<SerializedMaterialProperty>(Span bytes) {
    return FromPb(Parse<pb::SerializedMaterialProperty>(bytes));
}

template <>
SerializedMaterial QuorvaneAOTSerializer::Deserialize<SerializedMaterial>(Span bytes) {
    const auto m = Parse<pb::SerializedMaterial>(bytes);
    SerializedMaterial v;
    v.DisplayName = TextOf(m.has_display_name(), m.display_name());
    // Sub-messages have presence of their own: one that is there but empty gives a name object
    // without texts, not an absent one.
    if (m.has_material_name()) v.MaterialName = FromPb(m.material_name());
    if (m.has_shader_name()) v.ShaderName = FromPb(m.shader_name());
    if (m.material_properties_size() > 0) {
        v.MaterialProperties.emplace();
        std::set<std::string> seen;
        for (const auto& entry : m.material_properties()) {
            // This tests presence, not content, so an empty name is accepted while a missing one
            // is not.
            if (!entry.has_key()) throw SerializationError("SerializedMaterial: a property without a name");
            if (!seen.insert(entry.key()).second) {
                throw SerializationError("SerializedMaterial: property \"" + entry.key() + "\" occurs twice");
            }
            std::optional<SerializedMaterialProperty> property;
            // An entry without a value keeps its name and gets no property, the counterpart of
            // what the writer does for a missing one.
            if (entry.has_value()) property = FromPb(entry.value());
            v.MaterialProperties->emplace_back(entry.key(), std::move(property));
        }
    }
    return v;
}

template <>
PhonemeContainer QuorvaneAOTSerializer::Deserialize<PhonemeContainer>(Span bytes) {
    return FromPb(Parse<pb::PhonemeContainer>(bytes));
}

template <>
PhonemeList QuorvaneAOTSerializer::Deserialize<PhonemeList>(Span bytes) {
    return FromPb(Parse<pb::PhonemeList>(bytes));
}

// Envelopes nest as deep as the graph is long, so the reader keeps its own stack instead of recursing.
std::shared_ptr<GridUnit> QuorvaneAOTSerializer::DeserializeGrid(Span bytes) {
    using gp::internal::WireFormatLite;
    // CodedInputStream and the positions below count in int.
    if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
        throw SerializationError("GridUnit: message too large");
    }
    auto graph = std::make_shared<GridGraph>();
    graph->units.push_back(std::make_unique<GridUnit>());
    std::vector<GridUnit*> byKey{graph->units[0].get()};  // key -> unit; key 0 is the top-level unit

    gp::io::CodedInputStream in(bytes.data(), static_cast<int>(bytes.size()));
    const int total = static_cast<int>(bytes.size());
    // Two kinds of frame alternate on the stack: a unit frame reads a unit's fields, and an
    // envelope frame reads one entry of its neighbour list, which may open a unit frame in turn.
    // The limit is the enclosing one, kept so that closing the frame can restore it.
    struct Frame {
        bool envelope;
        GridUnit* unit;  // the unit being read, or the unit whose list receives the envelope's neighbour
        gp::io::CodedInputStream::Limit limit;
        GridUnit* neighbour;
        std::optional<std::int32_t> newKey;
        bool hadUnit;
    };
    // The top-level frame pushes no limit, so its 0 is a filler that the loop does not pass to
    // PopLimit.
    std::vector<Frame> frames{{false, byKey[0], 0, nullptr, std::nullopt, false}};

    // Does not return, and the code after each call relies on that: values are used without a
    // further test.
    auto fail = [&](const std::string& why) -> void {
        throw SerializationError("GridUnit: " + why + " at byte " + std::to_string(in.CurrentPosition()));
    };
    auto readVarint = [&]() {
        std::uint64_t v = 0;
        if (!in.ReadVarint64(&v)) fail("truncated varint");
        return v;
    };
    auto readLength = [&]() {
        std::uint32_t len = 0;
        if (!in.ReadVarint32(&len)) fail("truncated length");
        // BytesUntilLimit is -1 at the top level, where no limit is set; there the rest of the
        // message counts. The comparison has to be made here because PushLimit clips an inner
        // limit to the outer one, which would hide an overlong length.
        const int left = in.BytesUntilLimit() >= 0 ? in.BytesUntilLimit() : total - in.CurrentPosition();
        if (len > static_cast<std::uint32_t>(left)) fail("length runs past the message");
        return static_cast<int>(len);
    };

    while (!frames.empty()) {
        // The end is tested first because ReadTag returns 0 both at the end and on an error; after
        // this test, a 0 means an error.
        const bool atEnd = frames.size() == 1 ? in.CurrentPosition() == total : in.BytesUntilLimit() == 0;
        const std::uint32_t tag = atEnd ? 0 : in.ReadTag();
        if (!atEnd && tag == 0) fail("truncated or malformed message");
        if (atEnd) {
            Frame f = frames.back();
            frames.pop_back();
            // A neighbour joins the list when its envelope closes, which keeps the order of the
            // entries. An envelope that named no unit adds nothing.
            if (f.envelope && f.neighbour) f.unit->adjacentTiles->push_back(f.neighbour);
            if (!frames.empty()) in.PopLimit(f.limit);
            continue;
        }
        const int field = static_cast<int>(WireFormatLite::GetTagFieldNumber(tag));
        if (field == 0) fail("field number 0");
        const auto wire = WireFormatLite::GetTagWireType(tag);
        // Valid until frames grows, so each case below finishes its changes to f before pushing a
        // frame.
        Frame& f = frames.back();
        auto expect = [&](WireFormatLite::WireType w) {
            if (wire != w) fail("field " + std::to_string(field) + " has a wire type it cannot take");
        };
        if (!f.envelope) {
            GridUnit& u = *f.unit;
            switch (field) {
                // Taking the low 32 bits undoes the sign extension of Int32Wire: -1 arrives as ten
                // bytes, all 64 bits set, and becomes -1 again.
                case 1: expect(WireFormatLite::WIRETYPE_VARINT); u.X = static_cast<std::int32_t>(readVarint()); break;
                case 2: expect(WireFormatLite::WIRETYPE_VARINT); u.Y = static_cast<std::int32_t>(readVarint()); break;
                case 5: expect(WireFormatLite::WIRETYPE_VARINT); u.walkable = static_cast<std::uint8_t>(readVarint()); break;
                case 6: expect(WireFormatLite::WIRETYPE_VARINT); u.enabled = static_cast<std::uint8_t>(readVarint()); break;
                case 3: {
                    expect(WireFormatLite::WIRETYPE_LENGTH_DELIMITED);
                    const int len = readLength();
                    // Created on the first entry and reused for later ones. If no entry names a
                    // unit, the list stays present but empty.
                    if (!u.adjacentTiles) u.adjacentTiles.emplace();
                    GridUnit* owner = f.unit;
                    frames.push_back({true, owner, in.PushLimit(len), nullptr, std::nullopt, false});
                    break;
                }
                case 4: {
                    expect(WireFormatLite::WIRETYPE_LENGTH_DELIMITED);
                    const int len = readLength();
                    std::string body;
                    if (!in.ReadString(&body, len)) fail("truncated position");
                    pb::SerializedVector3 m;
                    // With x = 1 from an earlier field and just y = 2 in this one, the result is
                    // 1, 2, 0.
                    if (u.actualPosition) m = ToPb(*u.actualPosition);  // a repeated message field merges
                    if (!m.MergeFromString(body)) fail("malformed position");
                    // This message bypasses Parse, so the wire type check has to be made here.
                    CheckWireTypes(m);
                    u.actualPosition = FromPb(m);
                    break;
                }
                default:
                    // Field numbers the reader does not know are skipped, as Parse also allows.
                    if (!WireFormatLite::SkipField(&in, tag)) fail("truncated field " + std::to_string(field));
            }
            continue;
        }
        switch (field) {
            case 1: {
                expect(WireFormatLite::WIRETYPE_VARINT);
                const auto key = static_cast<std::int32_t>(readVarint());
                // Keys index byKey directly. A reference may name a unit whose fields are still
                // being read, which is how cycles are restored, but not one that has yet to
                // appear.
                if (key < 0 || static_cast<std::size_t>(key) >= byKey.size()) {
                    fail("reference to unregistered key " + std::to_string(key));
                }
                f.neighbour = byKey[static_cast<std::size_t>(key)];
                break;
            }
            case 2: {
                expect(WireFormatLite::WIRETYPE_VARINT);
                const auto key = static_cast<std::int32_t>(readVarint());
                // New keys must count up from 1 without gaps, so that a key equals its position in
                // byKey. With units 0 and 1 registered, 2 is the one key accepted.
                if (static_cast<std::size_t>(key) != byKey.size() || key <= 0) {
                    fail("new key " + std::to_string(key) + " out of sequence (expected " +
                         std::to_string(byKey.size()) + ")");
                }
                f.newKey = key;
                break;
            }
            case 10: {
                expect(WireFormatLite::WIRETYPE_LENGTH_DELIMITED);
                // Also stops a second unit under the same key, since registering the first has
                // made byKey longer.
                if (!f.newKey || static_cast<std::size_t>(*f.newKey) != byKey.size()) fail("unit without a new key");
                // Reached when the envelope announces another key after its first unit: key 1,
                // unit, key 2, unit passes the test above but fails here.
                if (f.hadUnit) fail("a second unit in one reference");
                const int len = readLength();
                graph->units.push_back(std::make_unique<GridUnit>());
                GridUnit* unit = graph->units.back().get();
                byKey.push_back(unit);  // registered before its fields: envelopes inside may refer back to it
                // Both fields are set before the push_back below, which may move the frames and
                // leave f dangling.
                f.hadUnit = true;
                f.neighbour = unit;
                frames.push_back({false, unit, in.PushLimit(len), nullptr, std::nullopt, false});
                break;
            }
            default:
                if (!WireFormatLite::SkipField(&in, tag)) fail("truncated field " + std::to_string(field));
        }
    }
    GridUnit* top = graph->units[0].get();
    // The returned pointer addresses the top unit but shares ownership of the whole graph, so
    // every unit lives as long as some copy of it does. Plain neighbour pointers do not keep the
    // graph alive. The address is taken beforehand because graph is moved from here.
    return std::shared_ptr<GridUnit>(std::move(graph), top);
}

const std::vector<SerializedAnimationKeyFrame>* SerializedAnimationClip::GetChannel(std::int32_t channelId) const {
    // Searches the channels in list order; null means no channels or no such id. The result points
    // into the clip's own list, so it holds while the clip and that list stay unchanged.
    if (!AnimationChannels) return nullptr;
    for (const auto& [id, frames] : *AnimationChannels) {
        if (id == channelId) return &frames;
    }
    return nullptr;
}

} // namespace qv
