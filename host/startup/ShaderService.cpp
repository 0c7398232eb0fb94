/*
 * Stores the library as a plain unowned pointer; asking before it is provided gives null.
 */
#include "host/startup/ShaderService.h"

namespace qv {

namespace {
ShaderLibrary* gLibrary = nullptr;
}

ShaderLibrary* ShaderService::ShaderLibraryService() { return gLibrary; }

void ShaderService::ProvideShaderLibraryService(ShaderLibrary* library) { gLibrary = library; }

} // namespace qv
