/*
 * Draws a small GUI window over the game from the frame times, quality settings and counts it is
 * given, and decides which mouse events belong to that window. Create brings up the GUI context
 * and its two backends, and the destructor takes the same pieces down. Frame feeds the history and
 * goes on to Draw only while shown. Draw leaves the window's rectangle in area_, which HandleEvent
 * tests presses against, so hit testing relies on the last drawn frame. The GUI works on a global
 * current context, which is why these methods select context_ first.
 */
#include "platform/debug/DebugOverlay.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <SDL2/SDL.h>
#include <imgui.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>

#include "diagnostics/Log.h"
#include "engine/render/RenderSettings.h"

namespace platform::debug {
namespace {
constexpr const char* TAG = "DebugOverlay";
// The GL backend puts this line at the head of its shaders, so it has to suit the GL ES 3 context
// that Create needs.
constexpr const char* kGlslVersion = "#version 300 es";
// A graph this tall holds two frames at 60 per second before it starts to rescale.
constexpr float kGraphFloorMs = 1000.0f / 30.0f;

// Without a default case, compilers that warn about unhandled enumerators can point here when one
// is added; "?" serves a value outside the cases.
const char* AntiAliasingName(engine::render::AntiAliasing aa) {
    switch (aa) {
    case engine::render::AntiAliasing::None: return "no AA";
    case engine::render::AntiAliasing::Fxaa: return "FXAA";
    case engine::render::AntiAliasing::Msaa4: return "MSAA 4x";
    }
    return "?";
}

// Why a frame went without post-processing, when the cause is a setting rather than the scene.
const char* PostProcessingNote(bool on, const engine::render::QualityPreset& preset) {
    // The first cause that applies wins: with post-processing off in the settings and missing from
    // the preset too, the note is " (switched off)". Each note starts with a space because Draw
    // prints it straight after "on" or "off".
    if (on) return "";
    if (!engine::render::QualitySettings::postProcessingEnabled()) return " (switched off)";
    if (!preset.postProcessing) return " (not in this preset)";
    return " (no layer or volume)";
}
} // namespace

std::unique_ptr<DebugOverlay> DebugOverlay::Create(window::Window& window) {
    // The check also matters for CreateContext below, which makes its result current only when no
    // context was current before; GetIO then refers to the new one.
    if (ImGui::GetCurrentContext()) {
        Log::Error(TAG, "Can't open the debug overlay: another one is open");
        return nullptr;
    }
    SDL_GLContext gl = SDL_GL_GetCurrentContext();
    // The backend creates its shaders and font texture in whichever GL context is current, so that
    // has to be the one of the window it will draw into.
    if (!gl || SDL_GL_GetCurrentWindow() != window.sdl()) {
        Log::Error(TAG, "Can't open the debug overlay: the window's GL context is not current");
        return nullptr;
    }
    IMGUI_CHECKVERSION();
    ImGuiContext* context = ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr; // the overlay's position is not worth a file in the working directory
    io.LogFilename = nullptr;
    io.ConfigFlags |= ImGuiConfigFlags_NoMouseCursorChange; // the game's cursor stays the game's
    ImGui::StyleColorsDark();

    // Each step runs only if the one before it succeeded, and the flags tell the failure branch
    // how far setup got. If the renderer's Init fails, platformUp is true and rendererUp false, so
    // only the SDL backend and the GUI context are taken down.
    const bool platformUp = ImGui_ImplSDL2_InitForOpenGL(window.sdl(), gl);
    const bool rendererUp = platformUp && ImGui_ImplOpenGL3_Init(kGlslVersion);
    // The font atlas is the one GL object whose absence shows that the backend could not draw.
    const bool fontUp = rendererUp && ImGui_ImplOpenGL3_CreateDeviceObjects() && io.Fonts->TexID != ImTextureID{};
    if (!fontUp) {
        // Reverse order of setup: the backends keep their data in the GUI context, so the context
        // goes last.
        if (rendererUp) ImGui_ImplOpenGL3_Shutdown();
        if (platformUp) ImGui_ImplSDL2_Shutdown();
        ImGui::DestroyContext(context);
        Log::Error(TAG, "Can't open the debug overlay: the GUI could not set itself up on this GL context");
        return nullptr;
    }
    Log::Debug(TAG, "Debug overlay ready (GUI {0}); F1 shows it", IMGUI_VERSION);
    // The constructor is private, so std::make_unique could not call it.
    return std::unique_ptr<DebugOverlay>(new DebugOverlay(context));
}

// The renderer's shutdown deletes GL objects, so the window's GL context must still exist and be
// current here.
DebugOverlay::~DebugOverlay() {
    ImGui::SetCurrentContext(context_);
    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext(context_);
}

void DebugOverlay::SetShown(bool shown) {
    shown_ = shown;
    // HandleEvent ignores events while hidden and would miss the release; a press left held would
    // then claim mouse moves once the overlay is shown again.
    if (!shown) holdingPress_ = false;
}

bool DebugOverlay::HandleEvent(const SDL_Event& event) {
    if (!shown_) return false;
    ImGui::SetCurrentContext(context_);
    ImGui_ImplSDL2_ProcessEvent(&event);
    switch (event.type) {
    case SDL_MOUSEBUTTONDOWN: {
        const SDL_MouseButtonEvent& b = event.button;
        // SDL can also report a touch as mouse events, marked with this id; those are passed on to
        // the game even when they land on the overlay.
        if (b.which == SDL_TOUCH_MOUSEID || b.button != SDL_BUTTON_LEFT) return false;
        // Tested at the press's own position: the GUI's own capture flag is worked out once a
        // frame from the polled pointer and would be a frame late.
        if (area_.Contains(static_cast<float>(b.x), static_cast<float>(b.y))) holdingPress_ = true;
        // False leaves the whole gesture to the game: the motion and release cases also ask for
        // holdingPress_, so a drag begun outside is not claimed when it crosses the overlay.
        return holdingPress_;
    }
    case SDL_MOUSEMOTION:
        return holdingPress_ && event.motion.which != SDL_TOUCH_MOUSEID;
    case SDL_MOUSEBUTTONUP: {
        const SDL_MouseButtonEvent& b = event.button;
        if (b.which == SDL_TOUCH_MOUSEID || b.button != SDL_BUTTON_LEFT || !holdingPress_) return false;
        // The release's position is not tested, so a drag begun on the overlay ends here even when
        // the button comes up outside it.
        holdingPress_ = false;
        return true;
    }
    // Other events, such as keys and the wheel, have reached the GUI above but still go to the
    // game as well.
    default:
        return false;
    }
}

void DebugOverlay::Frame(const OverlayFrame& frame) {
    // Recorded while hidden too, so the graph is already filled when the overlay is opened.
    history_.Add(frame.frameSeconds);
    if (shown_) Draw(frame);
}

void DebugOverlay::Draw(const OverlayFrame& frame) {
    using engine::render::QualitySettings;
    ImGui::SetCurrentContext(context_);
    // Both backends go before ImGui::NewFrame: the SDL one sets the display size that the scale
    // below is worked out from.
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGuiIO& io = ImGui::GetIO();
    // The built-in font is small; large windows get it at whole multiples so it stays crisp.
    const float scale = std::max(1.0f, std::floor(io.DisplaySize.y / 640.0f));
    // Set before ImGui::NewFrame, which picks up the font size for the frame. A height of 1080
    // gives 1, 1440 gives 2, and 400 is raised from 0 to 1.
    io.FontGlobalScale = scale;
    ImGui::NewFrame();

    ImGui::SetNextWindowPos(ImVec2(8.0f * scale, 8.0f * scale), ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowBgAlpha(0.65f);
    const ImGuiWindowFlags flags = ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings |
                                   ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoNav;
    if (ImGui::Begin("Debug (F1)", nullptr, flags)) {
        const double dt = history_.smoothed();
        // A smoothed time of 0.020 s reads 20.0 ms and 50 fps; zero, possible when the recorded
        // frames took no time, shows 0 fps instead of dividing by it.
        ImGui::Text("%.1f ms  (%.0f fps)", dt * 1000.0, dt > 0.0 ? 1.0 / dt : 0.0);
        const std::span<const float> ms = history_.Milliseconds();
        const float slowest = history_.slowestMilliseconds();
        char caption[48];
        std::snprintf(caption, sizeof caption, "%.1f s, slowest %.1f ms", history_.coveredSeconds(), slowest);
        const float line = ImGui::GetFontSize();
        // The top of the graph is the slower of the floor and the slowest kept frame: with nothing
        // above 20 ms it stays at 33.3 ms, and a 50 ms frame raises it to 50 until that frame
        // leaves the history.
        ImGui::PlotLines("##frames", ms.data(), static_cast<int>(ms.size()), 0, caption, 0.0f,
                         std::max(kGraphFloorMs, slowest), ImVec2(line * 15.0f, line * 3.5f));

        const int level = QualitySettings::GetQualityLevel();
        const engine::render::QualityPreset& preset = QualitySettings::Preset(level);
        ImGui::Text("Quality %d \"%s\"  scale %.2f  %s", level, preset.name.c_str(), preset.renderScale,
                    AntiAliasingName(preset.antiAliasing));
        ImGui::Text("LOD bias %.2f  particles %d", QualitySettings::lodBias(), preset.particleBudget);
        ImGui::Text("Post-processing %s%s", frame.postProcessing ? "on" : "off",
                    PostProcessingNote(frame.postProcessing, preset));
        // The slider edits a copy and reports true only on a change, so the setting is not written
        // every frame. The lines above were laid out before it and can show a new level from the
        // next frame on.
        int chosen = level;
        ImGui::SetNextItemWidth(line * 8.0f);
        if (ImGui::SliderInt("preset", &chosen, 0, QualitySettings::kLevelCount - 1)) QualitySettings::SetQualityLevel(chosen);

        if (const render::FrameStats* s = frame.stats) {
            ImGui::Text("Draw calls %d  (scene %d, post %d, UI %d)", s->drawCalls, s->sceneDrawCalls, s->postDrawCalls,
                        s->uiDrawCalls);
            ImGui::Text("Triangles %ld  instances %d", s->triangles, s->instances);
        }
        ImGui::Text("Objects %zu  routines %zu", frame.objects, frame.routines);
    }
    // Read between Begin and End, while this window is the current one, and outside the if, so
    // that a collapsed window still updates area_. End is due even when Begin returned false.
    const ImVec2 pos = ImGui::GetWindowPos();
    const ImVec2 size = ImGui::GetWindowSize();
    area_ = {pos.x, pos.y, size.x, size.y};
    ImGui::End();

    ImGui::Render();
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
}

} // namespace platform::debug
