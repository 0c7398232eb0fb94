#pragma once
// A content file that cannot be read: truncated, inconsistent or not a container at all.
#include <cstdint>
#include <stdexcept>
#include <string>

namespace qv {

class QCFFormatError : public std::runtime_error {
public:
    // what() reads "<file>: offset <offset>, <field>: <reason>".
    QCFFormatError(std::string file, std::uint64_t offset, std::string field, const std::string& reason);

    const std::string& File() const { return file_; }
    std::uint64_t Offset() const { return offset_; }
    const std::string& Field() const { return field_; }

private:
    std::string file_;
    std::uint64_t offset_;
    std::string field_;
};

} // namespace qv
