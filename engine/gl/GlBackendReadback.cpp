// Pixels read back from render targets: at once, or through pixel-pack buffers behind fences.
#include "engine/gl/GlBackend.h"

#include <cstdint>
#include <memory>
#include <span>
#include <utility>
#include <vector>

namespace engine::detail::opengl {

// Blocks until the GPU has finished drawing the source, as the pixels land directly in the vector.
// T must match type: four values per pixel are written, so an 8 x 4 rectangle fills 128 elements.
template <class T>
bool GlBackend::Read(RenderTexture* source, const PixelRect& r, std::vector<T>& out, GLenum type) {
    if (!source) return false;
    // An error left by earlier, unrelated work must not be taken for a failure of this read.
    DrainErrors("before a read-back");
    GlTarget& g = TargetOf(*source);
    // fbo holds the single-sample picture; without this step a multisampled target would give its
    // last resolved contents.
    Resolve(*source, g);
    out.resize(static_cast<std::size_t>(r.width) * static_cast<std::size_t>(r.height) * 4);
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, g.fbo);
    gl.ReadPixels(r.x, r.y, r.width, r.height, GL_RGBA, type, out.data());
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    return gl.GetError() == GL_NO_ERROR;
}

bool GlBackend::ReadPixels(RenderTexture* source, const PixelRect& r, std::vector<std::uint8_t>& out) {
    return Read(source, r, out, GL_UNSIGNED_BYTE);
}

bool GlBackend::ReadPixels(RenderTexture* source, const PixelRect& r, std::vector<float>& out) {
    return Read(source, r, out, GL_FLOAT);
}

// The copy goes into a pixel-pack buffer behind a fence, so the next frame is drawn while it
// lands; the bytes are mapped only when asked for.
std::uint64_t GlBackend::BeginReadPixels(RenderTexture* source, const PixelRect& r) {
    // 0 means that no read was started. Real tickets count up from 1.
    if (!source || r.width <= 0 || r.height <= 0) return 0;
    // Done before the search below, so that buffers just given back can serve this read.
    ReclaimLent();
    DrainErrors("before a read-back");
    GlTarget& g = TargetOf(*source);
    Resolve(*source, g);
    const auto bytes = static_cast<GLsizeiptr>(r.width) * r.height * 4;
    PackBuffer buffer{};
    for (auto it = freeBuffers_.begin(); it != freeBuffers_.end(); ++it) {
        // Only an exact size will do: bytes is later the length of the mapping and of the span
        // handed out.
        if (it->bytes == bytes) {
            buffer = *it;
            freeBuffers_.erase(it);
            break;
        }
    }
    if (!buffer.name) {
        gl.CreateBuffers(1, &buffer.name);
        gl.NamedBufferData(buffer.name, bytes, nullptr, GL_STREAM_READ);
        buffer.bytes = bytes;
    }
    gl.BindBuffer(GL_PIXEL_PACK_BUFFER, buffer.name);
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, g.fbo);
    // With a pack buffer bound, the null pointer is an offset of 0 into it. The buffer must be
    // unbound afterwards, or the client pointer in Read would be taken for an offset too.
    gl.ReadPixels(r.x, r.y, r.width, r.height, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    gl.BindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    if (gl.GetError() != GL_NO_ERROR) {
        gl.DeleteBuffers(1, &buffer.name);
        return 0;
    }
    GLsync fence = gl.FenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    // ReadLanded polls without flushing, so the fence has to be sent to the GPU here or it might
    // never signal.
    gl.Flush();
    const std::uint64_t ticket = ++lastTicket_;
    reads_[ticket] = PendingRead{buffer.name, buffer.bytes, fence};
    return ticket;
}

// A poll with no wait. An unknown ticket, or one already ended or kept, gives false. A read
// without a fence counts as landed, and mapping its buffer then does the waiting.
bool GlBackend::ReadLanded(std::uint64_t ticket) {
    const auto it = reads_.find(ticket);
    if (it == reads_.end()) return false;
    if (!it->second.fence) return true;
    const GLenum state = gl.ClientWaitSync(it->second.fence, 0, 0);
    return state == GL_ALREADY_SIGNALED || state == GL_CONDITION_SATISFIED;
}

// The span is valid only during the call to use, because the buffer is unmapped straight after.
// The ticket is spent even when this returns false.
bool GlBackend::EndReadPixels(std::uint64_t ticket, const std::function<void(std::span<const std::uint8_t>)>& use) {
    const PackBuffer buffer = MapLanded(ticket);
    if (!buffer.mapped) return false;
    if (use) use(std::span<const std::uint8_t>(buffer.mapped, static_cast<std::size_t>(buffer.bytes)));
    Recycle(buffer);
    return true;
}

// The mapped buffer itself is lent; it is unmapped and used again once given back.
std::unique_ptr<ReadbackPixels> GlBackend::KeepReadPixels(std::uint64_t ticket) {
    ReclaimLent();
    const PackBuffer buffer = MapLanded(ticket);
    if (!buffer.mapped) return nullptr;
    lent_->Lend();
    // The release callback shares ownership of the lent list, so it can still run after the device
    // is gone. It makes no GL call: it only queues the buffer, which ReclaimLent unmaps later on
    // the thread that uses the device.
    return std::make_unique<ReadbackPixels>(std::span<const std::uint8_t>(buffer.mapped, static_cast<std::size_t>(buffer.bytes)),
                                            [lent = lent_, buffer] { lent->GiveBack(buffer); });
}

GlBackend::PackBuffer GlBackend::MapLanded(std::uint64_t ticket) {
    auto it = reads_.find(ticket);
    if (it == reads_.end()) return {};
    const PendingRead read = it->second;
    // Removed before the wait, so a ticket can be mapped once only, whatever the outcome.
    reads_.erase(it);
    bool ok = true;
    if (read.fence) {
        // Waits five seconds at most. A timeout counts as failure, and the buffer is then deleted
        // rather than reused while a copy may still be on its way.
        const GLenum waited = gl.ClientWaitSync(read.fence, GL_SYNC_FLUSH_COMMANDS_BIT, READ_WAIT_NS);
        ok = waited == GL_ALREADY_SIGNALED || waited == GL_CONDITION_SATISFIED;
        gl.DeleteSync(read.fence);
    }
    const void* mapped = ok ? gl.MapNamedBufferRange(read.buffer, 0, read.bytes, GL_MAP_READ_BIT) : nullptr;
    if (!mapped) {
        gl.DeleteBuffers(1, &read.buffer);
        return {};
    }
    return PackBuffer{read.buffer, read.bytes, static_cast<const std::uint8_t*>(mapped)};
}

void GlBackend::Recycle(PackBuffer buffer) {
    gl.UnmapNamedBuffer(buffer.name);
    buffer.mapped = nullptr;
    // The total includes this buffer. Reads of 1920 x 1080 take 8,294,400 bytes, so the count of
    // 12 is the limit; at 3840 x 2160 four buffers fit within 128 MiB and a fifth is deleted.
    GLsizeiptr kept = buffer.bytes;
    for (const PackBuffer& b : freeBuffers_) kept += b.bytes;
    if (freeBuffers_.size() < MAX_FREE_PACK_BUFFERS && kept <= MAX_FREE_PACK_BYTES) {
        freeBuffers_.push_back(buffer);
    } else {
        gl.DeleteBuffers(1, &buffer.name);
    }
}

void GlBackend::ReclaimLent() {
    // TakeBack empties the list under its lock and the GL calls follow outside it, so threads
    // giving buffers back do not wait for the driver.
    for (const PackBuffer& buffer : lent_->TakeBack()) Recycle(buffer);
}
} // namespace engine::detail::opengl
