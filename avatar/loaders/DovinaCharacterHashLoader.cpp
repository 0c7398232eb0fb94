/*
 * LoadMetadata asks the service for the hash's document, polls the request once a frame and gives
 * the callback what MetadataFromAnswer makes of the body, or none when the request fails.
 * MetadataFromAnswer needs no request, only text: it bounds the size, parses, searches the tree
 * with FindCharacter and filters outside paths before the metadata leaves it.
 */
#include "avatar/loaders/DovinaCharacterHashLoader.h"

#include "avatar/loaders/DovinaPlatformKit.h"
#include "avatarclient/web/DovinaService.h"
#include "avatarclient/web/DovinaServiceRequest.h"
#include "engine/JsonParse.h"
#include "engine/Log.h"

#include <chrono>
#include <string>
#include <vector>

namespace qv {

namespace {

// The result points into the document and must not outlive it. The first match wins whatever its
// type: {"character": 5, "x": {"character": {}}} yields the 5, which the caller rejects.
const engine::Json* FindCharacter(const engine::Json& document) {
    // The first "character" member in the document's order, at any depth. Our own stack: the
    // nesting is bounded by the parse, not by the call stack.
    struct Visit {
        // Null for the root and for array items, which have no name.
        const std::string* key;
        const engine::Json* value;
    };
    std::vector<Visit> pending{{nullptr, &document}};
    std::vector<Visit> inside;
    while (!pending.empty()) {
        const Visit visit = pending.back();
        pending.pop_back();
        if (visit.key != nullptr && *visit.key == "character") return visit.value;
        if (!visit.value->is_structured()) continue;
        inside.clear();
        if (visit.value->is_object()) {
            for (auto it = visit.value->begin(); it != visit.value->end(); ++it) inside.push_back({&it.key(), &it.value()});
        } else {
            for (const auto& item : *visit.value) inside.push_back({nullptr, &item});
        }
        // Pushed in reverse so that the first child ends at the back: for members a, b the stack
        // ends in b, a, and everything below a is visited before b.
        pending.insert(pending.end(), inside.rbegin(), inside.rend());
    }
    return nullptr;
}

} // namespace

std::unique_ptr<DovinaMetadata> DovinaCharacterHashLoader::MetadataFromAnswer(std::string_view answer) {
    if (answer.empty() || answer.size() > kMaxAnswerBytes) return nullptr;
    // Parsed, not scanned: braces inside texts are text.
    const engine::Json document = engine::ParseJson(answer, false);
    const engine::Json* member = document.is_discarded() ? nullptr : FindCharacter(document);
    if (member == nullptr) return nullptr;
    std::string text;
    // Parse takes text, so an object is written back out, while a string is passed on as it is.
    if (member->is_object()) {
        if (member->empty()) return nullptr;
        text = member->dump();
    } else if (member->is_string()) {
        text = member->get<std::string>();
    } else {
        return nullptr;
    }
    if (text.empty()) return nullptr;
    std::string error;
    auto metadata = DovinaMetadata::Parse(text, &error);
    if (!metadata) engine::Log::Warning("[DovinaCharacterHashLoader] " + error);
    else DovinaPlatformKit::RefuseOutsidePaths(*metadata);
    return metadata;
}

engine::Routine DovinaCharacterHashLoader::LoadMetadata(MetadataCallback callback) {
    // An empty hash sends no request, but the callback is still called, with none.
    if (HashKey.empty()) {
        callback(nullptr);
        co_return;
    }
    std::unique_ptr<DovinaServiceRequest> request = DovinaService::GetMetadataFromHash(HashKey, false);
    // The request has its own time-out; this bound only keeps a lost one from holding on.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (request && request->keepWaiting()) {
        if (std::chrono::steady_clock::now() > deadline) break;
        co_await engine::NextFrame{};
    }
    // Reached with no request, after the deadline broke the loop, or with the request finished;
    // only a completed one with status 200 has its text read.
    if (!request || !request->isCompleted() || request->StatusCode() != 200) {
        if (request) engine::Log::Warning("[DovinaCharacterHashLoader] " + request->ErrorMessage());
        callback(nullptr);
        co_return;
    }
    callback(MetadataFromAnswer(request->Text()));
}

} // namespace qv
