// corvo-preview: renders an art source to a PNG of 720 x 400 pixels through the display's own
// rasterizer, so the preview is what the window shows of the same screen.
// Usage: corvo-preview SOURCE.txt OUTPUT.png

#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "hosts/raster/raster.h"
#include "platform/display.h"
#include "tools/art/art_source.h"
#include "tools/art/png_writer.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: corvo-preview SOURCE.txt OUTPUT.png\n";
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    if (!in) {
        std::cerr << "corvo-preview: " << argv[1] << ": cannot be read\n";
        return 1;
    }
    const auto parsed = corvo::art::ParseArtSource(text.str());
    for (const auto& message : parsed.errors) std::cerr << argv[1] << ": " << message << "\n";
    if (!parsed.errors.empty()) return 1;

    const corvo::DisplayModel display = corvo::raster::PreviewDisplay(parsed.image);
    std::vector<uint32_t> pixels(corvo::raster::kFramePixels);
    corvo::raster::RasterizeFrame(display, corvo::raster::Phase{}, pixels.data());
    std::string error;
    if (!corvo::art::WritePng(argv[2], corvo::raster::kFrameWidth, corvo::raster::kFrameHeight,
                              pixels, error)) {
        std::cerr << "corvo-preview: " << error << "\n";
        return 1;
    }
    return 0;
}
