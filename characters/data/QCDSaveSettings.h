#pragma once
// How a character data file was saved, and how a save treats its target.
#include <cstdint>

namespace qv {

enum class QCDSaveSettings : std::uint8_t { ContainsBakedData = 1, IntermediateSave = 2 };
enum class QCDFileOptions : std::int32_t { CreateNewFile = 1, SaveExisting = 2 };
enum class QCDLoadSettings : std::int32_t { IntermediateLoad = 1, LoadAllData = 2 };

} // namespace qv
