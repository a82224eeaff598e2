#pragma once
// The drawing surface as the game sees it: size in pixels (portrait by default) and whether
// the device may dim it. The window or the headless runner sets the size.
namespace engine {

class Screen {
public:
    static int width();
    static int height();
    static void SetSize(int width, int height);
    static bool neverSleep();
    static void SetNeverSleep(bool neverSleep);
};

} // namespace engine
