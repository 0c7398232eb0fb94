/*
 * Answers a request for a stashed capture by taking the stash id from an address on the
 * application's own page and asking the storage for the matching file. The MIME type comes from
 * that file, and the storage is told of the delivery only after its bytes were sent. A failure at
 * any step returns false.
 */
#include "host/resources/CaptureThumbnailProcessor.h"

#include "host/files/IFileHandle.h"

namespace qv {

CaptureThumbnailProcessor::CaptureThumbnailProcessor(CaptureStorage storage)
    : ResourceProcessorBase("CaptureThumbnailProcessor", CACHE_TIME), storage_(std::move(storage)) {}

bool CaptureThumbnailProcessor::Process(IWrappedResourceResponse& response) {
    const std::string url = response.SourceURL();
    if (url.empty()) return false;
    const std::optional<ResourceAddress> address = ResourceAddress::Parse(url);
    if (!address || !address->IsOwnPage()) return false;
    const std::optional<std::string> path = UnescapeAddressPart(address->path);
    if (!path) return false;
    // The address is unescaped before this point so that the id check sees the same characters the
    // storage receives. The requested extension is dropped and does not choose the type:
    // "PreviewCapture/ab.png" may well deliver an MP4.
    const std::string stashId = IFileHandle::WithoutExtension(*path);
    if (!IsSafeResourceId(stashId)) return false;
    ICaptureFileSource* storage = storage_ ? storage_() : nullptr;
    if (!storage) return false;
    const std::optional<std::string> file = storage->StashedCaptureFile(stashId);
    if (!file) return false;
    // A stashed film, animated picture or saved document is served as what it is, so the page can
    // play and download it; pictures are PNG.
    const std::string type = GetMimeType(*file);
    const std::string extension = IFileHandle::ExtensionOf(*file);
    if (type == "video/mp4" || type == "image/gif") {
        response.SetMimeType(type);
    } else if (extension == ".pdf") {
        response.SetMimeType("application/pdf");
    } else if (extension == ".quor") {
        response.SetMimeType("application/octet-stream");
    } else {
        response.SetMimeType("image/png");
    }
    if (!SendDataToWebKit(ReadFileBytes(*file), response)) return false;
    storage->CaptureDelivered(stashId);
    return true;
}

} // namespace qv
