#pragma once
// The desktop window with its OpenGL ES 3.0 context. Portrait 9:16 by default and resizable.
// With SDL_VIDEODRIVER=offscreen the same code runs without a display (Mesa's software
// rasteriser behind a pbuffer).
//
// Lifecycle: Open initialises SDL's video, opens the window and makes its context current;
// it gives nothing, after a "Can't" line, when there is no display or no GL ES 3 context, and
// the caller carries on headless. The destructor closes the window and shuts SDL's video down.
// Main thread only.
#include <memory>
#include <string>

struct SDL_Window;

namespace platform::window {

struct WindowConfig {
    std::string title = "Plexa";
    int width = 540;
    int height = 960;
    bool resizable = true;
    bool hidden = false; // tests draw into a window nobody sees
    bool vsync = false; // the frame driver paces frames itself
};

class Window {
public:
    static std::unique_ptr<Window> Open(const WindowConfig& config);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Pixels of the GL drawable (may differ from the window's size in points on high-DPI).
    int drawableWidth() const;
    int drawableHeight() const;
    // Drawable pixels per window point, for converting mouse positions.
    float pixelScaleX() const;
    float pixelScaleY() const;
    void SwapBuffers();
    void SetVSync(bool on);
    std::string videoDriver() const;
    SDL_Window* sdl() const { return window_; }

private:
    Window(SDL_Window* window, void* context) : window_(window), context_(context) {}
    SDL_Window* window_;
    void* context_;
};

} // namespace platform::window
