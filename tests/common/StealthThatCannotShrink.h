#pragma once
// A stealth payload that cannot be hidden again without one of its items: the
// desktop and command-line removals must then keep the carrier as it was.

#include <string>
#include <string_view>

namespace quillmere::test {

// Writes a 128 x 128 BMP, flat but for a small noisy square, whose stealth
// payload holds the messages "a" ("one") and "b" ("two") under `password`,
// placed below the room rule (which counts the picture too flat): removing
// either item cannot hide the other again. Minimum key costs. False when no
// such picture could be made.
[[nodiscard]] bool WriteStealthThatCannotShrink(const std::string& path, std::string_view password);

} // namespace quillmere::test
