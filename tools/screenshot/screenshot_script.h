// The session the README's pictures are taken from: the title screen, the
// role menu, a coder's form being filled in, and the closing screen.
#pragma once

#include <span>

#include "session_recorder.h"

std::span<const key_step> screenshot_script();

// The picture of the screen the program leaves behind, and the animation.
constexpr const char closing_snapshot[] = "closing-screen.png";
constexpr const char animation_file[] = "animation.gif";
