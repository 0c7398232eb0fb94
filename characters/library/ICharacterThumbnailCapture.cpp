/*
 * Holds one shared pointer to the installed capture object; it is null until Provide sets it.
 */
#include "characters/library/ICharacterThumbnailCapture.h"

namespace qv {

namespace {
ICharacterThumbnailCapture* gCapture = nullptr;
}

ICharacterThumbnailCapture* ICharacterThumbnailCapture::Current() { return gCapture; }
void ICharacterThumbnailCapture::Provide(ICharacterThumbnailCapture* capture) { gCapture = capture; }

} // namespace qv
