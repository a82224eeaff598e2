#pragma once
// Cover and icon images by address and size (height, then width). The same image at two
// sizes is two entries. Screens ask Get, and on a miss subscribe to OnObjectAdded and call
// Load; the texture arrives through the event in the frame the load finished.
//
// Loaded images are scaled to the size they were asked at, unless the cache is told to keep
// them as loaded (a headless run, where nothing shows them): they then arrive at their own
// size, under the same key and through the same event.
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "caching/GameObjectCache.h"
#include "tasks/Misc/Texture.h"

namespace Caching {

using TexturePtr = std::shared_ptr<const TaskManager::Misc::Texture2D>;

struct TextureAddedEventArgs {
    std::string URL; // the address the texture was requested under
    int H = 0;
    int W = 0;
    TexturePtr Texture;
};

class TextureCache : public GameObjectCache<TexturePtr, TextureAddedEventArgs> {
public:
    static constexpr const char* TAG = "TextureCache";
    using TextureAddedEventArgs = Caching::TextureAddedEventArgs;

    explicit TextureCache(int capacity) : GameObjectCache(capacity) {}

    TexturePtr Get(const std::string& url, int h, int w);
    // Called by LRULoadTextureTask when its image is ready.
    void Put(const TexturePtr& texture, const std::string& url, int h, int w);
    // Queues the loading work and returns at once; it does not look into the cache first.
    //   the local file: the packaged cover if it is there, else the cover cache's copy;
    //   there: load it; missing: copy it out of the package, failing that download it;
    //   a cached copy that fails to open is set aside as ".bad" and fetched again once a run.
    void Load(const std::string& url, int h, int w);

    // Whether Load scales images to the size asked; on until the run says otherwise.
    void SetResizeOnLoad(bool resize) { resizeOnLoad_ = resize; }
    bool ResizesOnLoad() const { return resizeOnLoad_; }

    // True the first time it is asked for `url` in this run: a cached image that fails to
    // open is downloaded again once, not over and over.
    bool RefetchOnce(const std::string& url);

    // The last segment of the address's path (no query, no fragment).
    static std::string FileName(const std::string& url);
    // Where Load reads the image of `url` from.
    static std::string LocalPath(const std::string& url);

protected:
    TextureAddedEventArgs ToEventArgs(const TexturePtr& obj, const KeyParts& key) const override;

private:
    std::set<std::string> refetched_;
    bool resizeOnLoad_ = true;
};

} // namespace Caching
