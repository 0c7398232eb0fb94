#pragma once
// The stored facial animations, by kind, with the stance fallbacks of a lookup, and the face-rig
// bindings of each character kind. One instance: the component registers itself (and provides the
// stage's face-rig bindings) when it awakes.
#include "animation/InteractionAnimationType.h"
#include "animation/Stance.h"
#include "animation/actors/FacialAnimationData.h"
#include "animation/actors/IFacialAnimationDataSource.h"
#include "animation/actors/TransformBindings.h"
#include "engine/Component.h"
#include "staging/IFaceRigBindings.h"

#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace engine {
struct ArchiveAsset;
class AssetArchive;
class Object;
class Scene;
} // namespace engine

namespace qv {

class FacialAnimationDatabase : public engine::Component, public IFaceRigBindings {
public:
    using RecordList = IFacialAnimationDataSource::RecordList;
    using RecordPtr = std::shared_ptr<const FacialAnimationData>;

    static constexpr int MaxSearchDepth = 2;

    // The lists are read from the source when the component awakes; without one they are empty.
    explicit FacialAnimationDatabase(std::shared_ptr<const IFacialAnimationDataSource> source = nullptr);

    // The registered database; nullptr before one awoke and after it is destroyed.
    static FacialAnimationDatabase* Instance();
    // The bindings of a kind from the registered database, or a table of that kind of its own
    // when there is none yet (the tables are fixed).
    static std::shared_ptr<const TransformBindings> BindingsFor(QCDCharacterType characterType);

    // An object at the origin carrying a database made from a stored facial animation asset (see
    // FacialAnimationJson); nullptr, with the reason logged, when the asset cannot be read.
    static engine::Object* Instantiate(engine::Scene& scene, const engine::ArchiveAsset& asset);
    // The same from the archive's first asset; nullptr, logged, for an archive without assets.
    static engine::Object* Instantiate(engine::Scene& scene, const engine::AssetArchive& archive);

    void Awake() override;
    void OnDestroy() override;

    // Empty lists and new binding tables.
    void Initialize();

    // The first record of a kind with this action id (ignoring case), exactly this stance and
    // role. When none matches: a stance of the UseStanding group tries StandingNormal, one of the
    // UseSitting group SittingNormal and then StandingNormal; Null finds nothing more. nullptr for
    // an unknown kind.
    RecordPtr GetFacialAnimation(std::string_view type, std::string_view actionID,
                                 InteractionAnimationType interactionType, Stance stance);

    std::shared_ptr<const TransformBindings> GetTransformBindings(QCDCharacterType characterType) const;

    // IFaceRigBindings: the face transforms that play a face-rig joint.
    std::vector<std::string> GetBoundNames(QCDCharacterType kind, const std::string& faceJoint) const override;

    const RecordList& DialogueDatabase() const { return dialogueDatabase; }
    const RecordList& IdleDatabase() const { return idleDatabase; }
    const RecordList& CcDatabase() const { return ccDatabase; }
    const RecordList& ActionDatabase() const { return actionDatabase; }
    const RecordList& ExtraDatabase() const { return extraDatabase; }
    // 0 between lookups.
    int SearchDepth() const { return searchDepth; }

private:
    void InitializeDatabases();
    void CreateBindings();
    RecordPtr Search(std::string_view type, std::string_view actionID, InteractionAnimationType interactionType,
                     Stance stance);

    std::shared_ptr<const IFacialAnimationDataSource> source;
    int searchDepth = 0;
    RecordList dialogueDatabase;
    RecordList idleDatabase;
    RecordList ccDatabase;
    RecordList actionDatabase;
    RecordList extraDatabase;
    std::map<std::string, RecordList*, std::less<>> databases;
    std::map<QCDCharacterType, std::shared_ptr<const TransformBindings>> transformBindings;
};

} // namespace qv
