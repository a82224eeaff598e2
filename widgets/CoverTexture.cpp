/*
 * Turns decoded images into renderer textures and remembers each pair through weak pointers, so
 * the map keeps neither alive. For returns the remembered texture while it is still in use, and
 * otherwise builds a new one.
 */
#include "widgets/CoverTexture.h"

#include <cstring>
#include <map>

namespace Frontend {
namespace {

struct Entry {
    std::weak_ptr<const TaskManager::Misc::Texture2D> image;
    std::weak_ptr<engine::render::Texture> drawable;
};

// Keyed by the decoded image's address; the weak image tells a reused address from the same one.
std::map<const void*, Entry>& Entries() {
    static std::map<const void*, Entry> entries;
    return entries;
}

// Drops entries whose image or texture is gone; it runs before each new texture is built, so dead
// entries don't pile up.
void Prune() {
    auto& entries = Entries();
    for (auto it = entries.begin(); it != entries.end();)
        it = it->second.drawable.expired() || it->second.image.expired() ? entries.erase(it) : std::next(it);
}

} // namespace

engine::render::TextureHandle CoverTexture::For(const Caching::TexturePtr& image) {
    if (!image || !image->IsValid()) return nullptr;
    auto& entries = Entries();
    if (auto it = entries.find(image.get()); it != entries.end()) {
        // A new image can get the address of a freed one; the old weak pointer then locks to null,
        // and the stale entry is replaced.
        if (auto drawable = it->second.drawable.lock(); drawable && it->second.image.lock() == image) return drawable;
        entries.erase(it);
    }
    Prune();
    auto texture = std::make_shared<engine::render::Texture>(image->name, image->width, image->height);
    texture->wrap = engine::render::TextureWrap::Clamp;
    texture->filter = engine::render::TextureFilter::Trilinear;
    // Four bytes a pixel.
    const std::size_t row = static_cast<std::size_t>(image->width) * 4;
    // Reverses the row order: in an image 3 rows high, source row 0 lands in row 2.
    for (int y = 0; y < image->height; ++y)
        std::memcpy(texture->pixels().data() + static_cast<std::size_t>(image->height - 1 - y) * row,
                    image->pixels.data() + static_cast<std::size_t>(y) * row, row);
    entries[image.get()] = Entry{image, texture};
    return texture;
}

std::size_t CoverTexture::LiveCount() {
    Prune();
    return Entries().size();
}

} // namespace Frontend
