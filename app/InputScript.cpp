/*
 * Plays a text script of input against a running game, frame by frame. Loading reads the whole
 * file and stores each line under its frame number; one bad line rejects the script. Run goes
 * before the engine's step and AfterStep behind it, with rising frame numbers, and a headless run
 * first asks Holds whether the frame must wait. A tap or drag only presses at once: its moves and
 * release are queued for later frames. HasAnythingFrom looks at both the lines and that queue, so
 * a run knows when to end or let the bots act.
 */
#include "app/InputScript.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string_view>

#include "diagnostics/Log.h"
#include "engine/Engine.h"
#include "engine/Input.h"
#include "engine/Screen.h"
#include "engine/ui/UiLookup.h"
#include "platform/audio/SystemVolume.h"

namespace app {
namespace {
constexpr const char* TAG = "InputScript";
constexpr int kDragFrames = 10; // enough frames for a scroll view to measure the flick's speed

// The result points into the text passed in, so it must not outlive it.
std::string_view Trim(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

// Both in the game's log and on stderr, where the one running a script looks.
void Complain(const std::string& message) {
    Log::Error(TAG, message);
    std::fprintf(stderr, "plexa: %s\n", message.c_str());
}

// The inverse of what a recording writes, so a script isn't tied to one screen size: (0.5, 0.25)
// on 540 by 960 is (270, 240). Drag offsets go through it too.
glm::vec2 Pixels(glm::vec2 fraction) {
    return {fraction.x * static_cast<float>(engine::Screen::width()),
            fraction.y * static_cast<float>(engine::Screen::height())};
}

// The last word of `text` as a number, taken off `text`.
bool TakeLastNumber(std::string_view& text, float& out) {
    const auto space = text.find_last_of(" \t");
    if (space == std::string_view::npos) return false;
    std::istringstream field{std::string(text.substr(space + 1))};
    char extra = 0;
    // The second read must fail: it catches leftovers, as in "0.3px". On failure `text` keeps its
    // last word.
    if (!(field >> out) || field >> extra) return false;
    text = Trim(text.substr(0, space));
    return true;
}

// The line after its frame and verb; false when it doesn't fit the verb.
bool ParseRest(const std::string& verb, std::string_view rest, InputScript::Line& line) {
    using Kind = InputScript::Kind;
    if (verb == "down" || verb == "move" || verb == "up") {
        line.kind = verb == "down" ? Kind::Down : verb == "up" ? Kind::Up
                                                               : Kind::Move;
        std::istringstream fields{std::string(rest)};
        return static_cast<bool>(fields >> line.at.x >> line.at.y);
    }
    if (verb == "tap" || verb == "dump" || verb == "shot" || verb == "wait") {
        line.kind = verb == "tap" ? Kind::Tap : verb == "dump" ? Kind::Dump
                                            : verb == "shot"   ? Kind::Shot
                                                               : Kind::Wait;
        // `rest` still begins with the blank after the verb. Blanks inside the name are kept, so
        // "tap Play now" looks for "Play now".
        line.name = std::string(Trim(rest));
        return !line.name.empty();
    }
    if (verb == "drag") {
        // The name may hold spaces, so the move is read from the end.
        line.kind = Kind::Drag;
        std::string_view text = Trim(rest);
        // y comes off first because it is last: "drag Song list 0 -0.3" gives y -0.3, then x 0,
        // and leaves "Song list".
        if (!TakeLastNumber(text, line.at.y) || !TakeLastNumber(text, line.at.x)) return false;
        line.name = std::string(text);
        return !line.name.empty();
    }
    if (verb == "volume") {
        line.kind = Kind::Volume;
        std::istringstream field{std::string(Trim(rest))};
        char extra = 0;
        return field >> line.volume && !(field >> extra) && line.volume >= 0.0f && line.volume <= 1.0f;
    }
    const std::string_view word = Trim(rest);
    if (verb == "focus" && (word == "lost" || word == "gained")) {
        line.kind = word == "lost" ? Kind::FocusLost : Kind::FocusGained;
        return true;
    }
    if ((verb == "pause" || verb == "resume") && word.empty()) {
        line.kind = verb == "pause" ? Kind::Pause : Kind::Resume;
        return true;
    }
    return false;
}

// The whole script, when `path` is a regular file of at most kMaxBytes. Opened without
// blocking, so a pipe nobody writes to is refused instead of waited on.
[[nodiscard]] bool ReadScriptFile(const std::string& path, std::string& text, std::string& why) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        why = std::strerror(errno);
        return false;
    }
    // Closes the descriptor on every return below. Each failure puts its reason into `why` before
    // this runs, so close can't change errno first.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        why = std::strerror(errno);
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        why = "not a regular file";
        return false;
    }
    const std::string tooLarge = "larger than " + std::to_string(InputScript::kMaxBytes) + " bytes";
    if (info.st_size > static_cast<off_t>(InputScript::kMaxBytes)) {
        why = tooLarge;
        return false;
    }
    // One byte past the limit tells a file that grew since fstat from one that fits.
    text.resize(InputScript::kMaxBytes + 1);
    std::size_t got = 0;
    while (got < text.size()) {
        // read may hand over fewer bytes than asked for, so the loop goes on until the end of the
        // file (0) or a full buffer. An interrupted call is repeated.
        const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            why = std::strerror(errno);
            return false;
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    if (got > InputScript::kMaxBytes) {
        why = tooLarge;
        return false;
    }
    text.resize(got);
    return true;
}

} // namespace

bool InputScript::Load(const std::string& path) {
    std::string text;
    std::string why;
    if (!ReadScriptFile(path, text, why)) {
        std::fprintf(stderr, "plexa: Can't read input file '%s': %s\n", path.c_str(), why.c_str());
        return false;
    }
    std::istringstream in(std::move(text));
    std::string error;
    if (Parse(in, path, error)) return true;
    std::fprintf(stderr, "plexa: %s\n", error.c_str());
    return false;
}

bool InputScript::Parse(std::istream& in, const std::string& path, std::string& error) {
    lines_.clear();
    followUps_.clear();
    std::string text;
    int number = 0;
    while (std::getline(in, text)) {
        ++number;
        const std::string_view trimmed = Trim(text);
        if (trimmed.empty() || trimmed[0] == '#') continue;
        std::istringstream fields{std::string(trimmed)};
        long frame = 0;
        std::string verb;
        Line line;
        bool ok = static_cast<bool>(fields >> frame >> verb);
        if (ok) {
            std::string rest;
            std::getline(fields, rest);
            ok = ParseRest(verb, rest, line);
        }
        if (!ok) {
            error = "Can't read line " + std::to_string(number) + " of '" + path + "': " + std::string(trimmed);
            // All or nothing: the lines read before the bad one are dropped as well.
            lines_.clear();
            return false;
        }
        lines_.emplace(frame, std::move(line));
    }
    return true;
}

void InputScript::Press(long frame, const Line& line) {
    // The control is looked up on the frame the line is played, not when the script loads. If it
    // can't be found, that is reported, nothing is pressed or queued, and the script goes on.
    const engine::ui::ControlLookup target = engine::ui::FindControl(line.name);
    if (!target.control) {
        Complain((line.kind == Kind::Tap ? "Can't tap '" : "Can't drag '") + line.name + "': " + target.reason);
        return;
    }
    const glm::vec2 from = target.centre();
    engine::Input::PointerDown(from);
    if (line.kind == Kind::Tap) {
        followUps_.emplace(frame + 1, FollowUp{Kind::Up, from});
        return;
    }
    const glm::vec2 move = Pixels(line.at);
    for (int step = 1; step <= kDragFrames; ++step) {
        const float done = static_cast<float>(step) / static_cast<float>(kDragFrames);
        // Each point is measured from the start, not from the one before, so the last step lands
        // on the target. A drag of (0, -0.3) on frame 20 with a height of 960 moves 28.8 pixels a
        // frame on frames 21 to 30 and lets go on 31.
        followUps_.emplace(frame + step, FollowUp{Kind::Move, from + move * done});
    }
    followUps_.emplace(frame + kDragFrames + 1, FollowUp{Kind::Up, from + move});
}

void InputScript::Run(long frame, engine::Engine& engine) {
    // What a tap or drag started goes first: its release comes before a press on the same frame.
    // Kept through its own frame, so that the bots, which act when the script has nothing more,
    // press nothing on the frame a tap of the script lets go.
    followUps_.erase(followUps_.begin(), followUps_.lower_bound(frame));
    // Press, called further down, queues from frame + 1 on, so nothing it adds belongs to this
    // pass.
    auto [first, last] = followUps_.equal_range(frame);
    for (auto it = first; it != last; ++it) {
        if (it->second.kind == Kind::Up) engine::Input::PointerUp(it->second.at);
        else engine::Input::PointerMove(it->second.at);
    }

    // Lines stay stored after they are played, since AfterStep reads the same frame's lines once
    // the engine has stepped.
    auto [begin, end] = lines_.equal_range(frame);
    for (auto it = begin; it != end; ++it) {
        const Line& line = it->second;
        switch (line.kind) {
        case Kind::Down: engine::Input::PointerDown(Pixels(line.at)); break;
        case Kind::Move: engine::Input::PointerMove(Pixels(line.at)); break;
        case Kind::Up: engine::Input::PointerUp(Pixels(line.at)); break;
        case Kind::Tap:
        case Kind::Drag: Press(frame, line); break;
        case Kind::FocusLost: engine.SetApplicationFocus(false); break;
        case Kind::FocusGained: engine.SetApplicationFocus(true); break;
        case Kind::Pause: engine.SetApplicationPause(true); break;
        case Kind::Resume: engine.SetApplicationPause(false); break;
        case Kind::Dump:
        case Kind::Shot: break; // after the step
        case Kind::Wait: break; // before the frame (Holds)
        case Kind::Volume: platform::SystemVolume::Set(line.volume); break;
        }
    }
}

// Called behind the engine's step, so a dump or shot shows the effect of this frame's input.
// `shoot` may be empty, as in a headless run; a shot is then reported and skipped.
void InputScript::AfterStep(long frame, const Shoot& shoot) {
    auto [begin, end] = lines_.equal_range(frame);
    for (auto it = begin; it != end; ++it) {
        const Line& line = it->second;
        if (line.kind == Kind::Dump) {
            std::string error;
            if (!engine::ui::DumpToFile(line.name, error))
                Complain("Can't write the UI of frame " + std::to_string(frame) + " to '" + line.name + "': " + error);
        } else if (line.kind == Kind::Shot) {
            if (shoot) shoot(line.name);
            else Complain("Can't take a screenshot '" + line.name + "': a headless run draws nothing; run with --window");
        }
    }
}

bool InputScript::Holds(long frame) {
    auto [begin, end] = lines_.equal_range(frame);
    for (auto it = begin; it != end; ++it) {
        Line& line = it->second;
        // waitOver is remembered, so a control that appears and goes away again doesn't hold the
        // frame a second time.
        if (line.kind != Kind::Wait || line.waitOver) continue;
        const auto now = std::chrono::steady_clock::now();
        // The time limit counts from the first ask, in real time. With two waits on one frame the
        // second starts its clock only when the first is over, because a pending wait returns at
        // once.
        if (!line.waiting) {
            line.waiting = true;
            line.waitBegan = now;
        }
        if (engine::ui::IsShowing(line.name)) {
            line.waitOver = true;
            continue;
        }
        if (std::chrono::duration<double>(now - line.waitBegan).count() > kWaitSeconds) {
            Complain("Can't wait for '" + line.name + "': it is not showing after " + std::to_string(static_cast<int>(kWaitSeconds)) +
                     " s");
            line.waitOver = true;
            continue;
        }
        // The headless loop answers this by stepping the engine and asking again with the same
        // frame number.
        return true;
    }
    return false;
}

// After a tap on frame 12 as the last line, this is true for 13, because of the queued release,
// and false for 14.
bool InputScript::HasAnythingFrom(long frame) const {
    return lines_.lower_bound(frame) != lines_.end() || followUps_.lower_bound(frame) != followUps_.end();
}

} // namespace app
