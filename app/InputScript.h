#pragma once
// An input script (--input FILE): a finger and a pair of eyes walking the game frame by frame.
// Every line begins with the frame it acts on; '#' lines and blank lines are skipped.
//
//   F down|move|up X Y   the pointer, X and Y fractions of the screen from the bottom-left
//                        (what --record writes)
//   F tap NAME           press on frame F and release on F+1 at the centre of the showing,
//                        interactable control named NAME or reading NAME
//   F drag NAME DX DY    press on that control, move by DX, DY (fractions of the screen) over
//                        the next frames, release: a flick that a scroll view glides on after
//   F focus lost|gained  the application loses or regains focus
//   F pause | F resume   the application is paused or resumed
//   F dump FILE          the showing UI of the frame, as JSON (see engine/ui/UiLookup.h)
//   F shot FILE          the frame's picture as a PNG (window runs only)
//   F wait NAME          frame F waits, in real time, until something named or reading NAME
//                        shows (a control or not; up to
//                        kWaitSeconds): work that runs beside the frames (a download, a song
//                        being decoded) catches up; headless runs only
//   F volume X           the device's media volume is X (0 to 1) from frame F on, as if the
//                        player had turned it (platform/audio/SystemVolume.h)
//
// The whole script is read before the run, so a bad line stops it before the first frame.
// Run(F) goes before frame F's Step, AfterStep(F) after it (the dump and the shot show what
// the frame drew). A control that can't be tapped is logged, and the run goes on. Main thread.
#include <chrono>
#include <cstddef>
#include <functional>
#include <istream>
#include <map>
#include <string>

#include <glm/glm.hpp>

namespace engine {
class Engine;
}

namespace app {

class InputScript {
public:
    enum class Kind {
        Down,
        Move,
        Up,
        Tap,
        Drag,
        FocusLost,
        FocusGained,
        Pause,
        Resume,
        Dump,
        Shot,
        Wait,
        Volume
    };
    static constexpr double kWaitSeconds = 30.0;
    // A recording of a half-hour run, a move on every frame, is about 4 MB.
    static constexpr std::size_t kMaxBytes = std::size_t{16} << 20;
    struct Line {
        Kind kind = Kind::Move;
        glm::vec2 at{0.0f}; // down, move, up: fractions of the screen; drag: the move
        float volume = 1.0f; // volume: 0 to 1
        std::string name; // tap, drag, wait: the control; dump, shot: the file
        bool waiting = false; // wait: begun, and since when
        bool waitOver = false;
        std::chrono::steady_clock::time_point waitBegan;
    };

    // Reads the script at `path`; false (the reason on stderr) when it is not a regular file of
    // at most kMaxBytes (a pipe, a device) or a line can't be read.
    [[nodiscard]] bool Load(const std::string& path);
    // The script in `in`, named `path` in messages; false with `error` set at the first bad line.
    [[nodiscard]] bool Parse(std::istream& in, const std::string& path, std::string& error);

    // The frame's input, fed to engine::Input and the engine; call before the frame's Step.
    void Run(long frame, engine::Engine& engine);
    // Takes a picture of the frame being drawn into the file at `path`.
    using Shoot = std::function<void(const std::string& path)>;
    // The frame's dumps and shots; call after the frame's Step. No `shoot`: nothing is drawn.
    void AfterStep(long frame, const Shoot& shoot);

    // Frame `frame` is held by a wait line: the runner steps the engine without counting the
    // frame, as it does while a level's song loads. Call before Run.
    bool Holds(long frame);

    // Something is still to come at `frame` or later: a line, or the rest of a tap or drag.
    bool HasAnythingFrom(long frame) const;

    const std::multimap<long, Line>& lines() const { return lines_; }

private:
    void Press(long frame, const Line& line);

    struct FollowUp {
        Kind kind; // Move or Up
        glm::vec2 at; // pixels
    };
    std::multimap<long, Line> lines_; // in file order within a frame
    std::multimap<long, FollowUp> followUps_; // the moves and releases a tap or drag started
};

} // namespace app
