// The window's drawing: the model's changed cells rasterized and either scaled here into the
// window's surface, only the changed rectangles sent to the display (on X, put into the window
// by this file itself), or uploaded into the renderer's texture that the GPU scales, the cursor
// drawn over it.
#include <SDL.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <vector>

#include "hosts/raster/raster.h"
#include "hosts/window/window.h"
#include "hosts/window/window_state.h"
#include "platform/display.h"

namespace corvo::window {
namespace {

// Up to one rectangle a cell row, kept without allocating.
struct Rectangles {
    std::array<SDL_Rect, kRows> at{};
    int count = 0;
    const SDL_Rect* begin() const { return at.data(); }
    const SDL_Rect* end() const { return at.data() + count; }
    bool empty() const { return count == 0; }
};

// The damaged area of the frame, one rectangle a cell row: from the first changed cell of the
// row to its last (the cells between are scaled again unchanged, which costs less than many
// small rectangles do at the display).
Rectangles FrameRectangles(const raster::CellSet& changed) {
    Rectangles rectangles;
    for (int row = 0; row < kRows; ++row) {
        int first = -1;
        int last = -1;
        for (int column = 0; column < kColumns; ++column) {
            if (!changed[static_cast<std::size_t>(row * kColumns + column)]) continue;
            if (first < 0) first = column;
            last = column;
        }
        if (first < 0) continue;
        rectangles.at[static_cast<std::size_t>(rectangles.count++)] = {
            first * raster::kCellWidth, row * raster::kCellHeight,
            (last - first + 1) * raster::kCellWidth, raster::kCellHeight};
    }
    return rectangles;
}

// The largest area, in pixels, put into the window through the connection itself: a few cells'
// worth (the cursor's cell at any size of a desktop). More (a row of the credits, a fade's whole
// picture) is sent from SDL's shared memory, which costs the wait for the server's reply but no
// copy of the pixels through the connection.
constexpr int kPutPixelsLimit = 8192;

// Puts the surface's rectangles into the window as images carried in the display connection's
// own stream, queued here and written by the flush before the next wait: nothing waits for the
// server's answer, so a frame costs one wake. (SDL's update puts them from shared memory and
// then waits for the server's reply before that memory may be written again: a second wake.)
// False when the rectangles are left to SDL's update.
bool PutRectangles(const SDL_Surface& surface, const Rectangles& rectangles) {
    if (gWindow.xGc == nullptr || gWindow.xDisplay == nullptr) return false;
    long pixels = 0;
    for (const SDL_Rect& area : rectangles) pixels += static_cast<long>(area.w) * area.h;
    if (pixels > kPutPixelsLimit) return false;
    XImage image{};
    image.width = surface.w;
    image.height = surface.h;
    image.format = ZPixmap;
    image.data = static_cast<char*>(surface.pixels);
    image.byte_order = SDL_BYTEORDER == SDL_LIL_ENDIAN ? LSBFirst : MSBFirst;
    image.bitmap_unit = 32;
    image.bitmap_bit_order = image.byte_order;
    image.bitmap_pad = 32;
    image.depth = gWindow.xDepth;
    image.bytes_per_line = surface.pitch;
    image.bits_per_pixel = 32;
    image.red_mask = surface.format->Rmask;
    image.green_mask = surface.format->Gmask;
    image.blue_mask = surface.format->Bmask;
    if (XInitImage(&image) == 0) return false;
    for (const SDL_Rect& area : rectangles) {
        XPutImage(gWindow.xDisplay, gWindow.xWindow, gWindow.xGc, &image, area.x, area.y, area.x,
                  area.y, static_cast<unsigned>(area.w), static_cast<unsigned>(area.h));
    }
    return true;
}

// The surface path: the changed cells rasterized, scaled into the window's surface and sent.
// A new surface (the window's size changed) is cleared to black once and drawn whole; later
// whole redraws (a fade step) touch only the picture.
void DrawToSurface(raster::Phase phase) {
    SDL_Surface* surface = SDL_GetWindowSurface(gWindow.window);
    // A failed draw leaves the window's old picture; the next change draws again.
    if (surface == nullptr) return;
    if (gWindow.newSurface || surface->w != gWindow.surfaceSize.x ||
        surface->h != gWindow.surfaceSize.y) {
        gWindow.surfaceSize = {surface->w, surface->h};
        if (SDL_FillRect(surface, nullptr, 0) != 0) return;
        gWindow.picture = window::FitFrame(surface->w, surface->h);
        if (!gWindow.scaler || gWindow.scaler->Width() != gWindow.picture.w ||
            gWindow.scaler->Height() != gWindow.picture.h) {
            gWindow.scaler.emplace(gWindow.picture.w, gWindow.picture.h);
        }
        gWindow.drawn.valid = false;
        gWindow.sendAll = true;
        gWindow.newSurface = false;
    }
    const raster::CellSet changed =
        gWindow.drawn.valid
            ? raster::ChangedCells(gWindow.drawn.model, gWindow.drawn.phase, *gWindow.shown, phase)
            : raster::CellSet{}.set();
    if (changed.none() && !gWindow.sendAll) return;
    raster::RasterizeCells(*gWindow.shown, phase, changed, gWindow.pixels.data());
    gWindow.drawn = {true, *gWindow.shown, phase};
    auto* pixels = static_cast<uint32_t*>(surface->pixels) +
                   gWindow.picture.y * (surface->pitch / 4) + gWindow.picture.x;
    const Rectangles areas = FrameRectangles(changed);
    for (const SDL_Rect& area : areas) gWindow.scaler->Take(gWindow.pixels.data(), area);
    Rectangles sent;
    for (const SDL_Rect& area : areas) {
        const SDL_Rect reach = gWindow.scaler->Reach(area);
        if (reach.w <= 0) continue;
        gWindow.scaler->Scale(reach, pixels, surface->pitch / 4);
        sent.at[static_cast<std::size_t>(sent.count++)] = {
            reach.x + gWindow.picture.x, reach.y + gWindow.picture.y, reach.w, reach.h};
    }
    if (gWindow.sendAll) {
        if (SDL_UpdateWindowSurface(gWindow.window) == 0) gWindow.sendAll = false;
    } else if (!sent.empty() && !PutRectangles(*surface, sent)) {
        SDL_UpdateWindowSurfaceRects(gWindow.window, sent.at.data(), sent.count);
    }
}

// Where the cursor shows in the frame, in its colour, if it shows.
struct CursorBox {
    SDL_Rect frameArea{};
    uint32_t colour = 0;
};
std::optional<CursorBox> CursorIn(const DisplayModel& model, raster::Phase phase) {
    const raster::CursorRows rows = raster::CursorRowsOf(model.cursorStart, model.cursorEnd);
    if (!phase.cursorVisible || !rows.visible || model.cursorColumn < 1 ||
        model.cursorColumn > kColumns || model.cursorRow < 1 || model.cursorRow > kRows) {
        return std::nullopt;
    }
    const int cell = (model.cursorRow - 1) * kColumns + model.cursorColumn - 1;
    const uint8_t attribute = model.cells[cell * 2 + 1];
    return CursorBox{{(model.cursorColumn - 1) * raster::kCellWidth,
                      (model.cursorRow - 1) * raster::kCellHeight + rows.first, raster::kCellWidth,
                      rows.last - rows.first + 1},
                     raster::DacColour(model.dac[kAttributeMap[attribute & 0x0F]])};
}

// The renderer path: the changed cells (the cursor left out) uploaded into the texture, then
// the texture scaled to the window and the cursor drawn over it, so that a blink uploads
// nothing.
void DrawWithRenderer(raster::Phase phase) {
    const raster::Phase texturePhase = {phase.blinkVisible, false};
    const raster::CellSet changed =
        gWindow.drawn.valid
            ? raster::ChangedCells(gWindow.drawn.model, {gWindow.drawn.phase.blinkVisible, false},
                                   *gWindow.shown, texturePhase)
            : raster::CellSet{}.set();
    const std::optional<CursorBox> cursor = CursorIn(*gWindow.shown, phase);
    const bool cursorMoved = !gWindow.drawn.valid || [&] {
        const std::optional<CursorBox> was = CursorIn(gWindow.drawn.model, gWindow.drawn.phase);
        return was.has_value() != cursor.has_value() ||
               (cursor &&
                (std::memcmp(&was->frameArea, &cursor->frameArea, sizeof(SDL_Rect)) != 0 ||
                 was->colour != cursor->colour));
    }();
    if (changed.none() && !cursorMoved && !gWindow.sendAll) return;
    raster::RasterizeCells(*gWindow.shown, texturePhase, changed, gWindow.pixels.data());
    for (const SDL_Rect& area : FrameRectangles(changed)) {
        if (SDL_UpdateTexture(gWindow.texture, &area,
                              gWindow.pixels.data() + area.y * raster::kFrameWidth + area.x,
                              raster::kFrameWidth * static_cast<int>(sizeof(uint32_t))) != 0) {
            return;
        }
    }
    gWindow.drawn = {true, *gWindow.shown, phase};
    int width = 0;
    int height = 0;
    if (SDL_GetRendererOutputSize(gWindow.renderer, &width, &height) != 0) return;
    const SDL_Rect target = window::FitFrame(width, height);
    SDL_SetRenderDrawColor(gWindow.renderer, 0, 0, 0, SDL_ALPHA_OPAQUE);
    SDL_RenderClear(gWindow.renderer);
    SDL_RenderCopy(gWindow.renderer, gWindow.texture, nullptr, &target);
    if (cursor) {
        const SDL_Rect& box = cursor->frameArea;
        const int left = target.x + box.x * target.w / raster::kFrameWidth;
        const int top = target.y + box.y * target.h / raster::kFrameHeight;
        const int right = target.x + (box.x + box.w) * target.w / raster::kFrameWidth;
        const int bottom = target.y + (box.y + box.h) * target.h / raster::kFrameHeight;
        const SDL_Rect scaled = {left, top, right - left, std::max(bottom - top, 1)};
        SDL_SetRenderDrawColor(gWindow.renderer, static_cast<Uint8>(cursor->colour >> 16),
                               static_cast<Uint8>(cursor->colour >> 8),
                               static_cast<Uint8>(cursor->colour), SDL_ALPHA_OPAQUE);
        SDL_RenderFillRect(gWindow.renderer, &scaled);
    }
    SDL_RenderPresent(gWindow.renderer);
    gWindow.sendAll = false;
}

}  // namespace

bool Hidden() {
    return (SDL_GetWindowFlags(gWindow.window) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) != 0;
}

// Shows the model as it stands at nowNs. Nothing is drawn while the window is minimized or
// hidden; what changed meanwhile is drawn when it shows again.
void Draw(uint64_t nowNs) {
    if (Hidden()) return;
    const raster::Phase phase =
        raster::EffectivePhase(*gWindow.shown, raster::PhaseAtFrame(raster::FrameAtNs(nowNs)));
    if (gWindow.drawn.valid && !gWindow.sendAll && !gWindow.newSurface &&
        gWindow.drawn.phase == phase && gWindow.drawn.model == *gWindow.shown) {
        return;
    }
    if (gWindow.path == Path::kSurface) {
        DrawToSurface(phase);
    } else {
        DrawWithRenderer(phase);
    }
}

// The window's size changed: the surface path fetches the surface again, and either path sends
// the whole window.
void Resized() {
    gWindow.newSurface = gWindow.path == Path::kSurface;
    gWindow.sendAll = true;
}

void OpenXPut(unsigned long xWindow) {
    XWindowAttributes attributes{};
    if (gWindow.path != Path::kSurface ||
        XGetWindowAttributes(gWindow.xDisplay, xWindow, &attributes) == 0) {
        return;
    }
    gWindow.xWindow = xWindow;
    gWindow.xDepth = attributes.depth;
    gWindow.xGc = XCreateGC(gWindow.xDisplay, xWindow, 0, nullptr);
}

void CloseXPut() {
    if (gWindow.xGc != nullptr && gWindow.xDisplay != nullptr) {
        XFreeGC(gWindow.xDisplay, gWindow.xGc);
    }
    gWindow.xGc = nullptr;
}

}  // namespace corvo::window
