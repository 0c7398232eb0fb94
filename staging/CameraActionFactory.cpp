/*
 * Reads the camera object of a document entry, works out its type id and picks the matching
 * action. Each lookup that fails ends in a fallback action instead of an error. The types that
 * stand at a location return first with their ids; for the rest the entry itself is then trimmed,
 * so the caller's document changes.
 */
#include "staging/CameraActionFactory.h"

#include "staging/CameraTypes.h"
#include "staging/DefaultCameraAction.h"
#include "staging/DocumentTypeId.h"
#include "staging/MovingCameraAction.h"
#include "staging/SkipCameraAction.h"
#include "staging/StillCameraAction.h"
#include "staging/WideShotCameraAction.h"

#include <optional>

namespace qv {

namespace {

// The result points into the document, so writing through it changes the entry. A value that is
// not an object counts as having no members.
engine::Json* Member(engine::Json& object, const char* name) {
    if (!object.is_object()) return nullptr;
    auto it = object.find(name);
    return it == object.end() ? nullptr : &*it;
}

std::string IdText(engine::Json& camera, const char* name) {
    engine::Json* object = Member(camera, name);
    if (object == nullptr) return {};
    engine::Json* id = Member(*object, "id");
    if (id == nullptr || id->is_null()) return {};
    // A number is turned into its JSON text, so an id of 12 becomes "12".
    return id->is_string() ? id->get<std::string>() : id->dump();
}

std::optional<int> TypeId(const engine::Json& type) {
    auto it = type.find("id");
    if (it == type.end()) return std::nullopt;
    if (it->is_number()) return DocumentTypeId(*it);
    if (it->is_string()) {
        try {
            std::size_t used = 0;
            const std::string& text = it->get_ref<const std::string&>();
            const int value = std::stoi(text, &used);
            // The whole text must be a number: "7" gives 7, but "7a" stops after one character and
            // gives no id. Text that stoi rejects by throwing, such as a word or a number too
            // large, also ends as no id.
            if (used == text.size()) return value;
        } catch (const std::exception&) {
        }
    }
    return std::nullopt;
}

} // namespace

std::unique_ptr<CameraActionBase> CameraActionFactory::CreateCameraAction(const std::string& instructionType,
                                                                          engine::Json& entry) {
    engine::Json* parameters = Member(entry, "parameters");
    engine::Json* camera = parameters ? Member(*parameters, "camera") : nullptr;
    if (camera == nullptr || !camera->is_object()) {
        if (instructionType == "scene") return std::make_unique<SkipCameraAction>();
        return std::make_unique<DefaultCameraAction>(false);
    }
    engine::Json* type = Member(*camera, "type");
    if (type == nullptr || !type->is_object()) return std::make_unique<DefaultCameraAction>(false);

    const std::optional<int> id = TypeId(*type);
    // Tested before the cast, so the switches below only meet the enumerators from 0 to 10.
    if (!id || *id < static_cast<int>(CameraTypes::Default) || *id > static_cast<int>(CameraTypes::Skip)) {
        return std::make_unique<DefaultCameraAction>(false);
    }
    const auto cameraType = static_cast<CameraTypes>(*id);
    const std::string positionId = IdText(*camera, "position");
    const std::string targetId = IdText(*camera, "target");

    switch (cameraType) {
    case CameraTypes::Still:
        return std::make_unique<StillCameraAction>(positionId, targetId);
    case CameraTypes::PanRight:
    case CameraTypes::PanLeft:
    case CameraTypes::MoveForward:
    case CameraTypes::MoveBack:
        return std::make_unique<MovingCameraAction>(positionId, targetId, cameraType);
    default:
        break;
    }

    // The type is copied out first because it lives inside the camera object, which the assignment
    // replaces. After that the type pointer is no longer valid; cameraType already holds the
    // value. A camera with "type" and "position" keeps only "type".
    engine::Json typeOnly = engine::Json::object();
    typeOnly["type"] = *type;
    *camera = std::move(typeOnly);
    switch (cameraType) {
    case CameraTypes::Establishing:
    case CameraTypes::Dialogue:
    case CameraTypes::Interaction:
        return std::make_unique<DefaultCameraAction>(true);
    case CameraTypes::WideShot:
        return std::make_unique<WideShotCameraAction>();
    case CameraTypes::Skip:
        return std::make_unique<SkipCameraAction>();
    default:
        return std::make_unique<DefaultCameraAction>(false);
    }
}

} // namespace qv
