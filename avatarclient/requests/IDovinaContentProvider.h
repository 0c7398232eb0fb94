/*
 * Declares the lookup that turns a content id into platform content.
 */
#pragma once
#include <string>

namespace qv {

class IDovinaContent;

class IDovinaContentProvider {
public:
    virtual ~IDovinaContentProvider() = default;
    virtual const IDovinaContent* FindContent(const std::string& id) const = 0;
};

} // namespace qv
