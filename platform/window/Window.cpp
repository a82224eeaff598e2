/*
 * Open builds the video subsystem, the window and the GL context in that order, and a failure at
 * one step undoes the earlier ones before returning null. Once all three exist, the Window object
 * owns them and its destructor releases them in reverse. The size and scale getters ask SDL on
 * every call, so they follow a resize without any stored state.
 */
#include "platform/window/Window.h"

#include <SDL2/SDL.h>

#include "diagnostics/Log.h"

namespace platform::window {
namespace {
constexpr const char* TAG = "Window";
}

std::unique_ptr<Window> Window::Open(const WindowConfig& config) {
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0"); // touches arrive once, as touches
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        Log::Error(TAG, std::string("Can't start the video system: ") + SDL_GetError());
        return nullptr;
    }
    // Context attributes only count if set before the window is created, because SDL picks the
    // pixel format then.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);

    // With high DPI allowed, a 540-point window may have a 1080-pixel drawable, so sizes in points
    // and in pixels must not be mixed.
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    if (config.resizable) flags |= SDL_WINDOW_RESIZABLE;
    if (config.hidden) flags |= SDL_WINDOW_HIDDEN;
    SDL_Window* window = SDL_CreateWindow(config.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                          config.width, config.height, flags);
    if (!window) {
        Log::Error(TAG, std::string("Can't open the window: ") + SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        return nullptr;
    }
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (!context) {
        Log::Error(TAG, std::string("Can't make an OpenGL ES 3.0 context: ") + SDL_GetError());
        SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        return nullptr;
    }
    SDL_GL_MakeCurrent(window, context);
    // From here the object owns both handles, and its destructor does the cleanup.
    std::unique_ptr<Window> opened(new Window(window, context));
    // The swap interval belongs to the current context, so this has to follow SDL_GL_MakeCurrent.
    opened->SetVSync(config.vsync);
    Log::Debug(TAG, "Window {0}x{1} on the '{2}' video driver", opened->drawableWidth(), opened->drawableHeight(),
               opened->videoDriver());
    return opened;
}

Window::~Window() {
    // The context goes before its window, and both before the video subsystem they depend on.
    SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
    SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

int Window::drawableWidth() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    return w;
}

int Window::drawableHeight() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    return h;
}

float Window::pixelScaleX() const {
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    // A 1080-pixel drawable over a 540-point window gives 2. A zero width gives 1 instead of
    // dividing by zero.
    return w > 0 ? static_cast<float>(drawableWidth()) / static_cast<float>(w) : 1.0f;
}

float Window::pixelScaleY() const {
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    return h > 0 ? static_cast<float>(drawableHeight()) / static_cast<float>(h) : 1.0f;
}

void Window::SwapBuffers() { SDL_GL_SwapWindow(window_); }

void Window::SetVSync(bool on) {
    // A driver may refuse the interval; that is only logged, and drawing goes on with whatever
    // interval is in force.
    if (SDL_GL_SetSwapInterval(on ? 1 : 0) != 0)
        Log::Debug(TAG, "Can't set the swap interval to {0}: {1}", on ? 1 : 0, SDL_GetError());
}

std::string Window::videoDriver() const {
    // SDL returns null while no video driver is initialised, and a std::string can't be built from
    // null.
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver ? driver : "none";
}

} // namespace platform::window
