#pragma once
// File-name and file helpers shared by the catalogue and the caches.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class Tools {
public:
    static constexpr const char* TAG = "Tools";

    // The file name at the end of the path of an absolute address, percent-escapes decoded;
    // host, query and fragment play no part: "https://cdn.example/c/Dawn%20Run.png?v=3" gives
    // "Dawn Run.png". Nothing (with a "Can't ..." line) for a text that is not an absolute
    // address or whose file name is not a safe one (IsSafeFileName).
    [[nodiscard]] static std::optional<std::string> GetFileName(std::string_view url);

    // The full path of `fileName` in the first of `dirs` that holds it; on Android folders
    // inside the package ("jar:") are passed over, since file checks can't see into it.
    [[nodiscard]] static std::optional<std::string> FindPath(std::string_view fileName, const std::vector<std::string>& dirs);

    // Whether a regular file is at `path`; never for a "jar:" address.
    static bool FileExists(const std::string& path);

    // Names taken from the catalogue become file names in our folders, so they must stay
    // inside them: refused are the empty name, ".", path separators ('/', '\\'), "..", and
    // control characters (NUL included). A deliberate guard against a hostile or broken
    // catalogue. `reason` (optional) says why.
    static bool IsSafeFileName(std::string_view name, std::string* reason = nullptr);
    // IsSafeFileName, logging "Can't use '<name>' as a file name: <reason>" under `tag` when not.
    static bool CheckFileName(std::string_view tag, std::string_view name);

    // `segment` percent-escaped for use as one segment of an address path.
    static std::string EscapePathSegment(std::string_view segment);

    // Reads the whole file into `text`, keeping `spare` bytes of capacity after its end.
    // On failure `reason` says why and `text` is empty.
    [[nodiscard]] static bool ReadAllText(const std::string& path, std::string& text, std::string& reason, std::size_t spare = 0);

    Tools() = delete;
};
