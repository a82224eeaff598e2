/*
 * Keeps one unowned glyph source pointer for the whole program, null until installed.
 */
#include "engine/ui/Font.h"

namespace engine::ui {
namespace {
IGlyphSource* g_source = nullptr;
} // namespace

void Fonts::Install(IGlyphSource* source) { g_source = source; }
IGlyphSource* Fonts::Current() { return g_source; }

} // namespace engine::ui
