#include "platform/window/Desktop.h"

#include "diagnostics/Log.h"
#include "platform/Haptics.h"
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

    std::unique_ptr<SdlHaptics> rumble = SdlHaptics::Open();
    const bool rumbling = rumble != nullptr;
    if (rumble) Haptics::Install(std::move(rumble));

    int code = 0;
    {
        FrameDriver driver(engine, window.get(), renderer.get());
        code = driver.Run(options);
    }
    if (rumbling) Haptics::Install(nullptr); // closes the device while SDL is still up
    renderer.reset();                        // before its context goes with the window
    return code;
}

} // namespace platform::window
