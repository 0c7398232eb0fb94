#pragma once
// The metadata records of the body animations, by kind, with the stance fallbacks of a lookup.
// One instance: the component registers itself when it awakes.
#include "animation/IAnimationMetaDataSource.h"
#include "animation/MetaInfoItem.h"
#include "engine/Component.h"

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

class AnimationMetaDatabase : public engine::Component {
public:
    using MetaList = std::vector<MetaInfoItem>;

    static constexpr int MaxSearchDepth = 2;

    // The lists are read from the source when the component awakes; without one they are empty.
    explicit AnimationMetaDatabase(std::shared_ptr<const IAnimationMetaDataSource> source = nullptr);

    // The registered database; nullptr before one awoke and after it is destroyed.
    static AnimationMetaDatabase* Instance();

    void Awake() override;
    void OnDestroy() override;

    // Empty lists (drops the records; pointers from earlier lookups become invalid).
    void Initialize();

    // The first record of a kind with this action id (lower-cased) and exactly this stance. When
    // the id exists only under other stances: a stance containing "Sitting" tries SittingNormal and
    // then StandingNormal, one containing "Standing" tries StandingNormal; anything else finds
    // nothing. nullptr for an unknown kind or id. The record lives as long as the lists.
    const MetaInfoItem* GetMeta(std::string_view type, std::string_view actionID, std::string_view stance);

    const MetaList& DialogueDatabase() const { return dialogueDatabase; }
    const MetaList& ListenDatabase() const { return listenDatabase; }
    const MetaList& IdleDatabase() const { return idleDatabase; }
    const MetaList& ActionDatabase() const { return actionDatabase; }
    const MetaList& CcDatabase() const { return ccDatabase; }
    const MetaList& ExtraDatabase() const { return extraDatabase; }
    // 0 between lookups.
    int SearchDepth() const { return searchDepth; }

private:
    void InitializeDatabases();
    const MetaInfoItem* Search(std::string_view type, std::string_view actionID, std::string_view stance);

    std::shared_ptr<const IAnimationMetaDataSource> source;
    int searchDepth = 0;
    MetaList dialogueDatabase;
    MetaList listenDatabase;
    MetaList idleDatabase;
    MetaList actionDatabase;
    MetaList ccDatabase;
    MetaList extraDatabase;
    std::map<std::string, MetaList*, std::less<>> databases;
};

} // namespace qv
