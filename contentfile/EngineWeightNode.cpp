#include "contentfile/EngineWeightNode.h"

#include <array>

#include "contentfile/EngineRootNode.h"
#include "contentfile/NodeBytes.h"
#include "contentfile/ProtocolBufferSerializer.h"
#include "engine/JsonParse.h"

namespace qv {

EngineWeightNode::EngineWeightNode(std::string name, QCFResourceType, std::uint32_t referenceID)
    : EngineComponentNode(std::move(name), QCFResourceType::WEIGHTS, referenceID) {}

void EngineWeightNode::Deserialize(const QCFDataBlocks& dataBlocks, EngineNodeBase* parentNode,
                                   const ResponsePtr& resourceResponse, PostInstallActions&, bool) {
    if (isDeserialized_) return;
    isDeserialized_ = true;
    const auto record = GetRecord(dataBlocks);
    if (!record) return;
    engine::Json meta = engine::Json::object();
    if (const auto& bytes = record->GetMetaData()) {
        try {
            meta = engine::ParseJson(bytes->begin(), bytes->end());
        } catch (const engine::Json::exception& e) {
            Fail(std::string("weight metadata is not JSON: ") + e.what());
        }
    }
    if (!meta.is_object()) Fail("weight metadata is not a JSON object");
    const auto fieldName = meta.value("fieldName", engine::Json()).is_string() ? meta["fieldName"].get<std::string>()
                                                                               : std::string();
    const auto& countJson = meta.value("weightCount", engine::Json(0));
    if (!countJson.is_number_integer()) Fail("weightCount is not an integer");
    const std::int64_t weightCount = countJson.get<std::int64_t>();

    if (!record->IsStreamed()) return;
    auto* root = dynamic_cast<EngineRootNode*>(TopOf(parentNode ? parentNode : this));
    if (!root) return;
    auto file = root->OpenFile();
    if (!file.stream) return;

    const std::uint64_t position = record->GetStreamPosition();
    const std::uint64_t length = record->GetStreamLength();
    if (position + length > file.size) Fail("weight tables run past the end of the content file");
    // Every table takes at least its 4-byte length: the count cannot exceed what the data can hold.
    if (weightCount < 0 || static_cast<std::uint64_t>(weightCount) > length / 4) {
        Fail("weightCount " + std::to_string(weightCount) + " does not fit " + std::to_string(length) + " bytes");
    }
    // Grown table by table as the data is read: the count may claim far more than is there.
    std::vector<WeightTable> weights;
    std::istream& in = *file.stream;
    in.seekg(static_cast<std::streamoff>(position));
    if (!in) Fail("cannot seek to the weight tables");
    std::uint64_t consumed = 0;
    std::size_t slot = 0;
    const auto wanted = static_cast<std::size_t>(weightCount);
    while (consumed < length && slot < wanted) {
        if (length - consumed < 4) break;
        std::array<std::uint8_t, 4> prefix{};
        in.read(reinterpret_cast<char*>(prefix.data()), 4);
        if (in.gcount() != 4) break;
        const std::int32_t tableLength = nodebytes::I32(prefix);
        if (tableLength < 0 || static_cast<std::uint64_t>(tableLength) > length - consumed - 4) {
            Fail("weight table " + std::to_string(slot) + " of " + std::to_string(tableLength) +
                 " bytes runs past the record");
        }
        weights.push_back(ProtocolBufferSerializer::DeserializeWeightTableData(in, tableLength));
        ++slot;
        consumed += 4 + static_cast<std::uint64_t>(tableLength);
    }
    // Slots the data did not fill stay empty; the count was checked against the bytes above.
    weights.resize(wanted);
    StoreValue(resourceResponse, false, fieldName, std::any(std::move(weights)));
}

} // namespace qv
