#include "platform/window/Desktop.h"

#include "diagnostics/Log.h"
#include "platform/Haptics.h"
#include "platform/debug/DebugOverlay.h"
#include "platform/window/SdlHaptics.h"

namespace platform::window {

int RunDesktop(engine::Engine& engine, const WindowConfig& config, const FrameOptions& options) {
    std::unique_ptr<Window> window = Window::Open(config);
    std::unique_ptr<render::Renderer> renderer;
    if (window) {
        renderer = render::Renderer::Create();
        if (!renderer) window.reset();
    }
    if (!window) Log::Error("Desktop", "Can't draw the game: running without a window");
    // Without it (it logged why) the game runs the same, with the plain frame-time line.
    std::unique_ptr<debug::DebugOverlay> overlay;
    if (window && options.debugOverlay) overlay = debug::DebugOverlay::Create(*window);

    std::unique_ptr<SdlHaptics> rumble = SdlHaptics::Open();
    const bool rumbling = rumble != nullptr;
    if (rumble) Haptics::Install(std::move(rumble));

    int code = 0;
    {
        FrameDriver driver(engine, window.get(), renderer.get());
        driver.SetDebugOverlay(overlay.get());
        code = driver.Run(options);
    }
    if (rumbling) Haptics::Install(nullptr); // closes the device while SDL is still up
    overlay.reset(); // its GL objects, like the renderer's, go first
    renderer.reset(); // before its context goes with the window
    return code;
}

} // namespace platform::window
