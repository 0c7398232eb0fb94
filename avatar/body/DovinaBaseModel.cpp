/*
 * Gives each avatar a handle on a shared body model and counts the handles per model. The
 * constructor adds one to the count and Dispose, also run by the destructor, takes one off. When
 * the last handle on a keyed model goes, the shared model is disposed too.
 */
#include "avatar/body/DovinaBaseModel.h"

#include "avatar/context/DovinaModifierContext.h"
#include "avatarclient/helpers/MeshExtensions.h"
#include "engine/Mesh.h"

namespace qv {
namespace {

std::map<const DovinaSharedBaseModel*, std::int32_t>& SharedBaseModelDependency() {
    static std::map<const DovinaSharedBaseModel*, std::int32_t> counts;
    return counts;
}

} // namespace

std::unique_ptr<DovinaBaseModel> DovinaBaseModel::Create(bool useBodyMaskTexture, const DovinaAssetRequest::Result& requestResult,
                                                         std::string* error) {
    auto shared = DovinaSharedBaseModel::Get(requestResult, error);
    if (!shared) return nullptr;
    return std::make_unique<DovinaBaseModel>(std::move(shared), useBodyMaskTexture);
}

std::int32_t DovinaBaseModel::UseCount(const DovinaSharedBaseModel* shared) {
    auto it = SharedBaseModelDependency().find(shared);
    return it == SharedBaseModelDependency().end() ? 0 : it->second;
}

DovinaBaseModel::DovinaBaseModel(std::shared_ptr<DovinaSharedBaseModel> shared, bool useBodyMaskTexture) : sharedBaseModel(std::move(shared)) {
    ++SharedBaseModelDependency()[sharedBaseModel.get()];
    // Handles with a body mask texture show one mesh object, so a change to it reaches them all; a
    // clone keeps the others apart.
    mesh = useBodyMaskTexture ? sharedBaseModel->mesh : std::shared_ptr<engine::Mesh>(MeshExtensions::Clone(sharedBaseModel->mesh.get(), true));
}

DovinaBaseModel::~DovinaBaseModel() { Dispose(); }

void DovinaBaseModel::ResolveExpressions(IDovinaModifierContextOwner& context) {
    // Starts afresh, so a repeated call replaces the old pairs instead of adding to them.
    expressions.clear();
    for (const auto& [expression, bone] : DovinaModifierContext::GetExpressions(sharedBaseModel->modifierExpressions, context)) {
        expressions.emplace_back(expression, engine::Ref<engine::Transform>(bone));
    }
}

void DovinaBaseModel::Dispose() {
    if (disposed_) return;
    disposed_ = true;
    mesh.reset();
    auto& counts = SharedBaseModelDependency();
    auto it = counts.find(sharedBaseModel.get());
    if (it == counts.end()) return;
    // With two handles, the first Dispose leaves 1 and returns; the second reaches 0 and goes on.
    if (--it->second > 0) return;
    if (sharedBaseModel->key.empty()) return; // the built-in body stays for the process
    // Erased first, so no count stays behind under an address that a later model may reuse.
    counts.erase(it);
    sharedBaseModel->Dispose();
}

} // namespace qv
