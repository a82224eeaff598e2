/*
 * Writes an RGBA image to a PNG file through stb_image_write, after checking that the buffer holds
 * at least width * height * 4 bytes.
 */
#include <cerrno>
#include <cstring>

#include <stb/stb_image_write.h>

#include "diagnostics/Log.h"
#include "platform/render/Renderer.h"

namespace platform::render {

bool WritePng(const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgba) {
    if (width <= 0 || height <= 0 || rgba.size() < static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4) {
        Log::Error("Renderer", "Can't write '" + path + "': the image has no pixels");
        return false;
    }
    // Cleared so that the message below can't report an errno left by an earlier call.
    errno = 0;
    if (!stbi_write_png(path.c_str(), width, height, 4, rgba.data(), width * 4)) {
        Log::Error("Renderer", "Can't write '" + path + "': " + (errno ? std::strerror(errno) : "the encoder failed"));
        return false;
    }
    return true;
}

} // namespace platform::render
