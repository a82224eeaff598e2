/*
 * Fills the level and weapon catalogues from their JSON documents while they are constructed. Each
 * constructor names a packaged and a cached address and calls Load, which tries the cached copy
 * and then the packaged one. LoadConfig fetches the text through ReadConfigText and gives it to
 * the derived class's Parse, and GetItems then takes the records out of the wrapper. Failures are
 * logged and end as an empty optional, so a catalogue that can't be read is empty and its
 * constructor goes on.
 */
#include "content/Configs.h"

#include <chrono>
#include <exception>
#include <thread>

#include "content/ContentIO.h"
#include "content/ContentPaths.h"
#include "content/RecordReader.h"
#include "content/Tools.h"
#include "diagnostics/Log.h"
#include "diagnostics/Format.h"


namespace Configs {
namespace {

constexpr const char* kTag = "BaseConfig";

void CantLoad(const std::string& path, std::string_view reason) {
    Log::Error(kTag, Logging::Format("Can't load config file from '{0}' due reason {1}", path, reason));
}

} // namespace

std::optional<std::string> ReadConfigText(const std::string& path) {
    try {
        // A "jar:" address points inside the application package, where ordinary file reads don't
        // reach, so it goes through the HTTP client, and the loop below blocks this thread until
        // the request is done.
        if (ContentPaths::IsAndroid() && path.starts_with("jar:")) {
            Log::Debug(kTag, "Android platform detected and internal resources, using web request");
            std::shared_ptr<ContentRequest> request = ContentIO::Get(path);
            if (!request) {
                CantLoad(path, "the request could not be started");
                return std::nullopt;
            }
            while (!request->isDone()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            if (!request->Succeeded()) {
                CantLoad(path, Logging::Format("code {0}: {1}", request->responseCode(), request->error()));
                return std::nullopt;
            }
            std::string text = request->text();
            Log::Debug(kTag, "Loaded {0} bytes", text.size());
            // Packaged copies carry a byte-order mark; one without it is read as it is.
            return std::string(RecordReader::DropByteOrderMark(text));
        }
        std::string text;
        std::string reason;
        if (!Tools::ReadAllText(path, text, reason, RecordReader::Padding)) {
            CantLoad(path, reason);
            return std::nullopt;
        }
        return text;
    } catch (const std::exception& e) {
        CantLoad(path, e.what());
        return std::nullopt;
    }
}

template <class W, class T>
std::optional<W> BaseConfig<W, T>::LoadConfig(const std::string& path) const {
    Log::Debug(TAG, "Start loading config from path: {0}", path);
    std::optional<std::string> text = ReadConfigText(path);
    // ReadConfigText has already logged why, so nothing is logged a second time.
    if (!text) return std::nullopt;
    std::string reason;
    std::optional<W> wrapper;
    try {
        wrapper = Parse(*text, path, &reason);
    } catch (const std::exception& e) {
        // A throwing Parse leaves `wrapper` empty, so it meets the same log line below as a Parse
        // that returned nothing.
        reason = e.what();
    }
    if (!wrapper) CantLoad(path, reason);
    return wrapper;
}

template <class W, class T>
void BaseConfig<W, T>::Load() {
    // Checked first because a missing cached copy is ordinary and would otherwise be logged as an
    // error.
    if (Tools::FileExists(_cachedConfigURI)) {
        if (std::optional<W> cached = LoadConfig(_cachedConfigURI)) {
            std::vector<T> records = GetItems(cached);
            Items.insert(Items.end(), std::make_move_iterator(records.begin()), std::make_move_iterator(records.end()));
            return;
        }
    }
    // If this copy fails too, GetItems turns the empty optional into an empty list and Items stays
    // empty.
    std::vector<T> records = GetItems(LoadConfig(_internalConfigURI));
    Items.insert(Items.end(), std::make_move_iterator(records.begin()), std::make_move_iterator(records.end()));
}

// Load and LoadConfig are defined in this source file, so each catalogue needs its instantiation
// here; a new one without it would not link.
template class BaseConfig<Levels, LevelData>;
template class BaseConfig<Bundles, BundleInfo>;

LevelConfig::LevelConfig()
    : BaseConfig(ContentPaths::Join(ContentPaths::ContentFolder(), ConfigName),
                 ContentPaths::Join(ContentPaths::DataFolder(), ConfigName)) {
    // Called here and not in the base constructor, because Load uses Parse and GetItems, which are
    // still pure virtual while the base is being built.
    Load();
}

std::vector<LevelData> LevelConfig::GetItems(const std::optional<Levels>& wrapper) const {
    return wrapper ? wrapper->levels : std::vector<LevelData>{};
}

std::optional<Levels> LevelConfig::Parse(std::string_view text, const std::string& path, std::string* reason) const {
    return RecordReader::ForThisThread().ReadLevels(text, path, reason);
}

WeaponConfig::WeaponConfig()
    : BaseConfig(ContentPaths::Join(ContentPaths::ContentFolder(), ConfigName),
                 ContentPaths::Join(ContentPaths::DataFolder(), ConfigName)) {
    Load();
}

std::vector<BundleInfo> WeaponConfig::GetItems(const std::optional<Bundles>& wrapper) const {
    return wrapper ? wrapper->info : std::vector<BundleInfo>{};
}

std::optional<Bundles> WeaponConfig::Parse(std::string_view text, const std::string& path, std::string* reason) const {
    return RecordReader::ForThisThread().ReadBundles(text, path, reason);
}

} // namespace Configs
