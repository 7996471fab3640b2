// The committed pictures of the four screens in docs/screens are the rasterizer's pixels of the
// built-in images: what the window shows. `./dev.sh pictures` renders them anew.
#include <gtest/gtest.h>
#include <png.h>

#include <string>
#include <vector>

#include "hosts/raster/raster.h"
#include "screen/images.h"

namespace corvo::raster {
namespace {

// Decodes each committed PNG to packed RGB and compares it with a fresh rasterization of the same
// screen's image. An unreadable file or a wrong size ends the whole test, while differing pixels
// fail that screen and let the rest run.
TEST(Previews, CommittedPicturesAreTheRasterizersPixels) {
    struct Case {
        const char* name;
        const ScreenImage& image;
    };
    const Case cases[] = {{"title", kTitleScreen},
                          {"menu", kMenuScreen},
                          {"questionnaire", kQuestionnaireScreen},
                          {"goodbye", kGoodbyeScreen}};
    for (const Case& c : cases) {
        const std::string path = std::string(CORVO_DOCS_DIR) + "/screens/" + c.name + ".png";
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        ASSERT_TRUE(png_image_begin_read_from_file(&image, path.c_str())) << path;
        // Set after the header is read, which fills in the file's own format, and before
        // PNG_IMAGE_SIZE, which depends on it: three bytes a pixel.
        image.format = PNG_FORMAT_RGB;
        std::vector<uint8_t> committed(PNG_IMAGE_SIZE(image));
        ASSERT_TRUE(png_image_finish_read(&image, nullptr, committed.data(), 0, nullptr)) << path;
        // The loop below indexes kFramePixels * 3 bytes, so the size must match first.
        ASSERT_EQ(image.width, static_cast<png_uint_32>(kFrameWidth)) << path;
        ASSERT_EQ(image.height, static_cast<png_uint_32>(kFrameHeight)) << path;

        const DisplayModel display = PreviewDisplay(c.image);
        std::vector<uint32_t> pixels(kFramePixels);
        // The default phase has blinking text and the cursor both in their visible half.
        RasterizeFrame(display, Phase{}, pixels.data());
        int wrong = 0;
        for (int i = 0; i < kFramePixels; ++i) {
            // Packs bytes AA 55 00 into 0xAA5500, the rasterizer's layout.
            const uint32_t pixel = uint32_t{committed[i * 3]} << 16 |
                                   uint32_t{committed[i * 3 + 1]} << 8 | committed[i * 3 + 2];
            wrong += pixel != pixels[i];
        }
        EXPECT_EQ(wrong, 0) << c.name << ": docs/screens is out of date; ./dev.sh pictures "
                            << "renders it anew";
    }
}

}  // namespace
}  // namespace corvo::raster
