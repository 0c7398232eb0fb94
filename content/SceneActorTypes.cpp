/*
 * Describes the version stamp and the scene and actor components to the shared type registry,
 * pairing each field name with the member that receives its value. The whole registration sits in
 * the initializer of a static, which makes repeated calls harmless. The version types are looked
 * up before they are added, while the scene and actor components are added directly.
 */
#include "content/SceneActorTypes.h"

#include "content/ActorMeta.h"
#include "content/AdditiveAnimationMeta.h"
#include "content/CameraBehaviour.h"
#include "content/LocationType.h"
#include "content/LookatBehaviour.h"
#include "content/SceneMeta.h"
#include "content/UserTexture.h"
#include "contentfile/TypeRegistry.h"
#include "host/platform/BundleVersion.h"

#include <typeindex>

namespace qv {

void RegisterSceneActorTypes() {
    // The language runs this initializer once, at the first call; later calls find the static set
    // and skip the lambda.
    static const bool registered = [] {
        using A = SerializedAssemblyType;
        TypeRegistry& r = TypeRegistry::Shared();
        auto missing = [&r](const std::type_info& type) { return r.FindByType(std::type_index(type)) == nullptr; };
        // Each version type has its own test, so if another step registered only some of them, the
        // rest are still filled in here.
        if (missing(typeid(EngineVersion))) {
            r.Value<EngineVersion>(A::CURRENT, "EngineVersion")
                .Field("Comment", &EngineVersion::Comment)
                .Field("VersionMajor", &EngineVersion::VersionMajor)
                .Field("VersionMinor", &EngineVersion::VersionMinor)
                .Field("Fix", &EngineVersion::Fix);
        }
        if (missing(typeid(ExportDate))) {
            r.Value<ExportDate>(A::CURRENT, "ExportDate")
                .Field("Year", &ExportDate::Year)
                .Field("Month", &ExportDate::Month)
                .Field("Day", &ExportDate::Day)
                .Field("Hour", &ExportDate::Hour)
                .Field("Minute", &ExportDate::Minute);
        }
        if (missing(typeid(BundleVersion))) {
            r.Component<BundleVersion>(A::CURRENT, "BundleVersion")
                .Field("Version", &BundleVersion::Version)
                .Field("Date", &BundleVersion::Date);
        }
        // No lookup guards the components from here on: the static above is all that keeps them
        // from being registered twice, so no other step may register them first.
        r.Component<SceneMeta>(A::CURRENT, "SceneMeta")
            .Field("Data", &SceneMeta::Data)
            .Field("AmbienceAudio", &SceneMeta::AmbienceAudio);
        r.Component<ActorMeta>(A::CURRENT, "ActorMeta").Field("Data", &ActorMeta::Data);
        r.Component<AdditiveAnimationMeta>(A::CURRENT, "AdditiveAnimationMeta")
            .Field("AnimationType", &AdditiveAnimationMeta::AnimationType);
        // The strings are separate from the C++ names. Renaming a member leaves its string as it
        // was, and a new member stays unknown to the registry until it gets a Field line here.
        r.Component<LocationType>(A::CURRENT, "LocationType")
            .Field("UIname", &LocationType::UIname)
            .Field("displayName", &LocationType::displayName)
            .Field("locationType", &LocationType::locationType)
            .Field("adjacents", &LocationType::adjacents)
            .Field("typeIndex", &LocationType::typeIndex)
            .Field("type", &LocationType::type)
            .Field("extraBias", &LocationType::extraBias)
            .Field("extraAnimationID", &LocationType::extraAnimationID)
            .Field("extraID", &LocationType::extraID)
            .Field("walkingLocation", &LocationType::walkingLocation);
        // Registered without fields: the registry learns the type itself but no values for it.
        r.Component<UserTexture>(A::CURRENT, "UserTexture");
        r.Component<CameraBehaviour>(A::CURRENT, "CameraBehaviour").Field("Name", &CameraBehaviour::Name);
        r.Component<LookatBehaviour>(A::CURRENT, "LookatBehaviour").Field("Name", &LookatBehaviour::Name);
        return true;
    }();
    (void)registered;
}

} // namespace qv
