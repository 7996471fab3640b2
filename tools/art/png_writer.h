// Writing a picture of 0x00RRGGBB pixels as a PNG image through libpng.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace corvo::art {

// Writes a width x height picture; on failure returns false and says why in `error`.
bool WritePng(const std::string& path, int width, int height, const std::vector<uint32_t>& pixels,
              std::string& error);

}  // namespace corvo::art
