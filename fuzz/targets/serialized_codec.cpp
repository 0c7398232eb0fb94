// The serialized types codec. The first byte picks the message kind, the rest is the message.
// Whatever decodes must encode again, and the encoding must be a fixed point: decoding it and
// encoding again gives the same bytes (the round trip of everything the content tools write).
#include "fuzz/FuzzSupport.h"

#include "contentfile/ProtocolBufferSerializer.h"
#include "contentfile/SerializationError.h"

#include <new>
#include <sstream>
#include <stdexcept>
#include <unordered_set>

namespace {

using qv::ProtocolBufferSerializer;
using Bytes = ProtocolBufferSerializer::Bytes;

// Short names of the primitive kinds 1 to 7, as the writer maps them.
constexpr const char* kPrimitiveNames[8] = {"", "String", "Int32", "UInt32", "Single", "Double", "Boolean", "Byte[]"};

// Set once the input decoded: from then on every error is the codec's own.
bool g_decoded = false;

// The string is built from the byte range, so zero bytes survive, and the stream keeps its own
// copy and does not depend on the vector afterwards.
std::istringstream Stream(const Bytes& bytes) {
    return std::istringstream(std::string(bytes.begin(), bytes.end()));
}

// Works for any kind whose decode gives an optional and whose encode gives bytes. The two
// encodings are compared with each other and not with the input, because a message can be valid
// and still be laid out differently from what the writer produces.
template <class Decode, class Encode>
void FixedPoint(const Bytes& input, Decode decode, Encode encode, const char* kind) {
    auto first = decode(input);
    if (!first) return;
    // Must come before the first encode: an exception from here on counts as a failure, while one
    // from the decode above is only a refusal.
    g_decoded = true;
    const Bytes once = encode(*first);
    // A message of nothing but defaults (or unknown fields) encodes to no bytes, which read as none.
    if (once.empty()) return;
    auto second = decode(once);
    qvfuzz::Check(second.has_value(), std::string(kind) + ": its own encoding does not decode");
    qvfuzz::Check(encode(*second) == once, std::string(kind) + ": encoding is not a fixed point");
}

// Units reachable from the head, each once.
std::size_t CountUnits(const qv::GridUnit* head) {
    // Neighbours can point back at each other, so the set is what ends the walk. With two units
    // linked both ways, the first pushes the second, the second pushes the first again, that
    // insert fails, and the result is 2.
    std::unordered_set<const qv::GridUnit*> seen;
    std::vector<const qv::GridUnit*> open{head};
    while (!open.empty()) {
        const qv::GridUnit* unit = open.back();
        open.pop_back();
        // Null is skipped before it reaches the set, so missing neighbours are not counted and a
        // null head gives 0.
        if (!unit || !seen.insert(unit).second) continue;
        if (unit->adjacentTiles) {
            for (const qv::GridUnit* next : *unit->adjacentTiles) open.push_back(next);
        }
    }
    return seen.size();
}

// The remainder lets every byte value pick a kind: 3 and 9 both reach the animation clip, 5 and 11
// the grid. Each case returns quietly if nothing decoded and sets g_decoded before it encodes.
void Run(std::uint8_t kind, const Bytes& body) {
    switch (kind % 6) {
    case 0: {
        auto field = ProtocolBufferSerializer::DeserializeFieldData(body);
        if (!field) return;
        g_decoded = true;
        const auto module = ProtocolBufferSerializer::GetAssemblyName(field->assemblyType);
        const Bytes once = ProtocolBufferSerializer::SerializeFieldData(
            field->typeName.value_or(""), field->fieldName.value_or(""), field->arrayItem, module.value_or(""));
        auto again = ProtocolBufferSerializer::DeserializeFieldData(once);
        // An empty encoding may read back as none, so a missing result counts as an error only
        // when there were bytes to read.
        if (!once.empty()) qvfuzz::Check(again.has_value(), "field data: its own encoding does not decode");
        if (again) {
            // Names whose short name is a primitive's ("x.String") are written as that primitive, so
            // the type name survives only from the first encoding on: that one must be a fixed point.
            qvfuzz::Check(again->fieldName.value_or("") == field->fieldName.value_or("") && again->arrayItem == field->arrayItem,
                          "field data: the field name or the array flag change in a round trip");
            // Type 0 is the case where the name itself is carried as text; for other types the
            // number stands for the name, so there is no text to compare.
            if (again->type == 0) {
                qvfuzz::Check(again->typeName.value_or("") == field->typeName.value_or(""), "field data: a class name changes");
            }
            // A module that did not resolve was written as an empty name, so its number need not
            // come back the same.
            if (module) qvfuzz::Check(again->assemblyType == field->assemblyType, "field data: the module changes");
            const auto againModule = ProtocolBufferSerializer::GetAssemblyName(again->assemblyType);
            // The writer takes a name, not a type number, so a primitive is turned back into its
            // name first: type 3 is passed as "UInt32".
            const auto typeName = again->type == 0 ? again->typeName.value_or("") : std::string(kPrimitiveNames[again->type % 8]);
            qvfuzz::Check(ProtocolBufferSerializer::SerializeFieldData(typeName, again->fieldName.value_or(""), again->arrayItem,
                                                                       againModule.value_or("")) == once,
                          "field data: encoding is not a fixed point");
        }
        return;
    }
    case 1: {
        auto collection = ProtocolBufferSerializer::DeserializeCollectionData(body);
        if (!collection) return;
        g_decoded = true;
        const auto module = ProtocolBufferSerializer::GetAssemblyName(collection->assemblyType);
        // The ids go in by pointer, null when the message had none; the pointer refers into
        // collection, which outlives the call.
        const Bytes once = ProtocolBufferSerializer::SerializeCollectionData(
            collection->typeName.value_or(""), collection->fieldName.value_or(""), collection->count,
            collection->itemIDs ? &*collection->itemIDs : nullptr, module.value_or(""));
        auto again = ProtocolBufferSerializer::DeserializeCollectionData(once);
        if (!once.empty()) qvfuzz::Check(again.has_value(), "collection data: its own encoding does not decode");
        if (again) {
            // Absent ids and an empty list compare as equal here, as do an absent and an empty
            // type name.
            qvfuzz::Check(again->count == collection->count &&
                              again->itemIDs.value_or(std::vector<std::uint32_t>{}) ==
                                  collection->itemIDs.value_or(std::vector<std::uint32_t>{}) &&
                              again->typeName.value_or("") == collection->typeName.value_or(""),
                          "collection data: count, ids or type change in a round trip");
        }
        return;
    }
    case 2:
        // The encoder called here is the serializer's function SerializedMaterial, which shares
        // its name with the type qv::SerializedMaterial it takes.
        FixedPoint(
            body, [](const Bytes& b) { return ProtocolBufferSerializer::DeserializeMaterialData(b); },
            [](const qv::SerializedMaterial& m) { return ProtocolBufferSerializer::SerializedMaterial(m); }, "material");
        return;
    case 3:
        FixedPoint(
            body, [](const Bytes& b) { return ProtocolBufferSerializer::DeserializeAnimationClipData(b); },
            [](const qv::SerializedAnimationClip& c) { return ProtocolBufferSerializer::SerializeAnimationClipData(c); },
            "animation clip");
        return;
    case 4: {
        auto stream = Stream(body);
        // The table comes back by value, with no empty result to test, so a refusal can only
        // arrive as an exception.
        const qv::WeightTable table = ProtocolBufferSerializer::DeserializeWeightTableData(stream, static_cast<std::int64_t>(body.size()));
        g_decoded = true;
        const Bytes once = ProtocolBufferSerializer::SerializeWeightTableData(table);
        auto again = Stream(once);
        const qv::WeightTable back = ProtocolBufferSerializer::DeserializeWeightTableData(again, static_cast<std::int64_t>(once.size()));
        qvfuzz::Check(ProtocolBufferSerializer::SerializeWeightTableData(back) == once, "weight table: not a fixed point");
        return;
    }
    default: {
        auto stream = Stream(body);
        auto head = ProtocolBufferSerializer::DeserializeGridUnitData(stream, static_cast<std::int64_t>(body.size()));
        if (!head) return;
        g_decoded = true;
        // Counted before encoding because equal bytes alone would not show a loss: if 5 units were
        // written as 4, both encodings would agree on 4, but the counts would differ.
        const std::size_t units = CountUnits(head.get());
        const Bytes once = ProtocolBufferSerializer::SerializeGridUnit(*head);
        auto again = Stream(once);
        auto back = ProtocolBufferSerializer::DeserializeGridUnitData(again, static_cast<std::int64_t>(once.size()));
        // Has to come before back is dereferenced below.
        qvfuzz::Check(back != nullptr, "grid: its own encoding does not decode");
        qvfuzz::Check(CountUnits(back.get()) == units, "grid: the number of units changes in a round trip");
        qvfuzz::Check(ProtocolBufferSerializer::SerializeGridUnit(*back) == once, "grid: not a fixed point");
        return;
    }
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    qvfuzz::Initialize(argc, argv, {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The first byte is needed to pick the kind. A single byte is enough, and gives that decoder
    // an empty body.
    if (size == 0) return 0;
    const Bytes body(data + 1, data + size);
    // The flag is global and outlives the call; left set by the previous input, it would turn an
    // ordinary refusal into a failure.
    g_decoded = false;
    try {
        Run(data[0], body);
    } catch (const std::bad_alloc&) {
        // This handler and the next must stand before the one for std::exception, their base
        // class, which would otherwise take them as refusals. They fail even when nothing has
        // decoded yet.
        qvfuzz::Fail("allocation failed: a count from the message was not bounded");
    } catch (const std::length_error&) {
        qvfuzz::Fail("length error: a count from the message was not bounded");
    } catch (const std::exception& e) {
        // SerializationError and short streams refuse the input; after a decode nothing may fail.
        if (g_decoded) qvfuzz::Fail(std::string("the codec fails on its own encoding: ") + e.what());
    }
    return 0;
}
