/*
 * Builds an actor record from a character data file in two stages. The constructor does the file
 * work: it reads the template, parses it as JSON, and only then sets character and FileHandle. Run
 * relies on both, ending without a report if either is missing, and otherwise looks up the
 * template's voice in the catalogue to choose the effect given to the ActorContent.
 */
#include "content/LoadCustomCharacterCommand.h"

#include "characters/data/ConversionHelp.h"
#include "characters/data/QCDFileFormat.h"
#include "content/ActorContent.h"
#include "content/ContentManager.h"
#include "content/VoiceContent.h"
#include "engine/Guid.h"
#include "engine/Log.h"
#include "engine/JsonParse.h"

#include <openssl/evp.h>

#include <array>

namespace qv {
namespace {

// A name-based GUID (version 5 layout) over the SHA-1 of the name in a namespace of our own.
engine::Guid NameBasedGuid(const std::string& name) {
    // Hashed ahead of the name, so it is part of each id: changing it would give existing
    // characters new ids and break references to them.
    static constexpr std::string_view kNamespace = "quorvane.customcharacter:";
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    const bool ok = ctx && EVP_DigestInit_ex(ctx, EVP_sha1(), nullptr) == 1 &&
                    EVP_DigestUpdate(ctx, kNamespace.data(), kNamespace.size()) == 1 &&
                    EVP_DigestUpdate(ctx, name.data(), name.size()) == 1 &&
                    EVP_DigestFinal_ex(ctx, digest.data(), &length) == 1;
    EVP_MD_CTX_free(ctx);
    // SHA-1 gives 20 bytes, of which the GUID uses the first 16, so a shorter digest cannot be
    // used.
    if (!ok || length < 16) throw std::runtime_error("SHA-1 unavailable");
    engine::Guid::Bytes bytes{};
    std::copy_n(digest.begin(), 16, bytes.begin());
    // Replaces the high half of byte 6 with the version and the top two bits of byte 8 with the
    // variant. For example, 0xAB becomes 0x5B in byte 6, and 0xFF becomes 0xBF in byte 8.
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x50);
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);
    return engine::Guid(bytes);
}

} // namespace

// Only the name is hashed, not the folder or the contents: editing a character keeps its id,
// renaming its file changes it, and two files with the same name share one.
std::string LoadCustomCharacterCommand::StableCharacterID(const IFileHandle& file) {
    return NameBasedGuid(file.Name()).ToString('D');
}

// The base starts with an empty id because the real one is known only once the file has passed the
// checks; FileHandle is therefore replaced as the last step.
LoadCustomCharacterCommand::LoadCustomCharacterCommand(FileHandlePtr file, FileHandlePtr thumbnail,
                                                       ContentLocation location, LoadPriority priority)
    : ContentLoadCommand<ContentBase>(std::string(), 0, priority) {
    if (!file || !file->Exists()) return;
    QCDFileFormat data(file);
    if (!data.IsValid()) return;
    data.LoadTemplate();
    QCDFileFormat::ElementPtr tmpl = data.GetItem(QCDdataParts::Template).GetElement(QCDdataType::TmpL, 0);
    if (!tmpl) {
        engine::Log::Warning("Custom character without a template: " + file->FullName());
        return;
    }
    const engine::Json json = engine::ParseJson(ConversionHelp::DecodeASCII(tmpl->Data), false);
    if (json.is_discarded() || !json.is_object()) {
        engine::Log::Warning("Custom character template is not a JSON object: " + file->FullName());
        return;
    }
    character = std::make_shared<CharacterReference>();
    character->CharacterFile = file;
    character->ThumbnailFile = std::move(thumbnail);
    character->JSONTemplate = std::make_shared<ExtendedJObject>(json);
    FileHandle = std::make_shared<ContentFile>(file, StableCharacterID(*file), "0");
    FileHandle->SetContentLocation(location);
}

engine::Routine LoadCustomCharacterCommand::LoadContent() { return Run(this); }

engine::Routine LoadCustomCharacterCommand::Run(LoadCustomCharacterCommand* self) {
    self->IsActive = true;
    if (!self->character || !self->FileHandle) co_return;
    const std::string id = self->FileHandle->ID;
    std::shared_ptr<ContentBase> record;
    if (std::optional<engine::Json> token = self->character->JSONTemplate->GetVoiceToken()) {
        // Gives nothing if the voice token is not an object, the key is absent or its value is not
        // a string, so a malformed voice entry is treated like an incomplete one instead of
        // throwing.
        auto text = [&](const char* key) -> std::optional<std::string> {
            if (!token->is_object()) return std::nullopt;
            auto it = token->find(key);
            return it != token->end() && it->is_string() ? std::optional(it->get<std::string>()) : std::nullopt;
        };
        const std::string voiceId = text("id").value_or("");
        const std::optional<std::string> variation = text("variation");
        engine::Log::Info("Custom character voice: " + voiceId + " variation: " + variation.value_or(""));
        // An installed voice gives its variation's effect (perhaps none); otherwise a neutral one.
        std::optional<VoiceEffect> effect = VoiceEffect();
        ContentManager* catalogue = ContentManager::Instance();
        // The cast gives null for an id that belongs to another type of content, so that case
        // keeps the neutral effect just like a voice that is not in the catalogue.
        if (auto* voice = catalogue ? dynamic_cast<VoiceContent*>(catalogue->GetContentData(voiceId)) : nullptr) {
            std::shared_ptr<const VoiceEffect> own = voice->GetVoiceEffects(variation);
            effect = own ? std::optional(*own) : std::nullopt;
        }
        record = std::make_shared<ActorContent>(id, self->character, effect, nullptr, true);
    }
    self->Report(id, std::move(record), ContentLoadType::Bundle);
}

} // namespace qv
