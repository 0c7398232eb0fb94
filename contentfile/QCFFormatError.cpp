/*
 * Builds the message in the base class first, while file and field still hold their text, then
 * moves both.
 */
#include "contentfile/QCFFormatError.h"

namespace qv {

QCFFormatError::QCFFormatError(std::string file, std::uint64_t offset, std::string field, const std::string& reason)
    : std::runtime_error(file + ": offset " + std::to_string(offset) + ", " + field + ": " + reason),
      file_(std::move(file)),
      offset_(offset),
      field_(std::move(field)) {}

} // namespace qv
