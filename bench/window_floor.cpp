// A floor for the window's CPU figures: an X client that opens a window, sleeps to absolute
// deadlines on the monotonic clock at the rate given, and at each wake takes the events that
// came and puts a rectangle of the given size into the window, changed each time, as the window
// sends a frame: "put" carries the pixels in the connection's own stream and waits for nothing
// (the cursor's blink), "shm" puts them from shared memory and waits for the server's reply
// before the memory is written again (a row of the credits). It does nothing else.
// Usage: window_floor HZ WIDTH HEIGHT put|shm
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <poll.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <time.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr uint64_t kNsPerSecond = 1'000'000'000;
constexpr int kWindowWidth = 1092;
constexpr int kWindowHeight = 819;

uint64_t NowNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint64_t>(now.tv_sec) * kNsPerSecond + static_cast<uint64_t>(now.tv_nsec);
}

[[noreturn]] void Fail(const char* why) {
    std::fprintf(stderr, "window_floor: %s\n", why);
    std::exit(1);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5 || (std::strcmp(argv[4], "put") != 0 && std::strcmp(argv[4], "shm") != 0)) {
        std::fprintf(stderr, "usage: window_floor HZ WIDTH HEIGHT put|shm\n");
        return 2;
    }
    const double hz = std::strtod(argv[1], nullptr);
    const int width = std::atoi(argv[2]);
    const int height = std::atoi(argv[3]);
    const bool shared = std::strcmp(argv[4], "shm") == 0;
    if (hz <= 0 || width < 1 || height < 1 || width > kWindowWidth || height > kWindowHeight) {
        Fail("HZ must be above 0 and the rectangle inside 1092 x 819");
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) Fail("cannot open the display");
    const int screen = DefaultScreen(display);
    const Window window = XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0,
                                              kWindowWidth, kWindowHeight, 0, 0, 0);
    XSelectInput(display, window, KeyPressMask | ExposureMask | StructureNotifyMask);
    XMapWindow(display, window);
    GC gc = XCreateGC(display, window, 0, nullptr);
    Visual* visual = DefaultVisual(display, screen);
    const int depth = DefaultDepth(display, screen);
    XImage* image = nullptr;
    XShmSegmentInfo segment{};
    std::vector<uint32_t> pixels;
    if (shared) {
        if (XShmQueryExtension(display) == 0) Fail("no shared memory on this display");
        image = XShmCreateImage(display, visual, static_cast<unsigned>(depth), ZPixmap, nullptr,
                                &segment, kWindowWidth, kWindowHeight);
        if (image == nullptr) Fail("cannot make the shared image");
        segment.shmid = shmget(IPC_PRIVATE,
                               static_cast<std::size_t>(image->bytes_per_line) *
                                   static_cast<std::size_t>(image->height),
                               IPC_CREAT | 0600);
        if (segment.shmid < 0) Fail("cannot make the shared memory");
        segment.shmaddr = image->data = static_cast<char*>(shmat(segment.shmid, nullptr, 0));
        segment.readOnly = False;
        XShmAttach(display, &segment);
        XSync(display, False);
        shmctl(segment.shmid, IPC_RMID, nullptr);
    } else {
        pixels.assign(static_cast<std::size_t>(kWindowWidth) * kWindowHeight, 0);
        image = XCreateImage(display, visual, static_cast<unsigned>(depth), ZPixmap, 0,
                             reinterpret_cast<char*>(pixels.data()), kWindowWidth, kWindowHeight,
                             32, kWindowWidth * 4);
        if (image == nullptr) Fail("cannot make the image");
    }
    XSync(display, False);
    const int descriptor = ConnectionNumber(display);
    const auto periodNs = static_cast<uint64_t>(1e9 / hz);
    uint64_t deadline = NowNs();
    for (unsigned frame = 0;; ++frame) {
        deadline += periodNs;
        for (uint64_t now = NowNs(); now < deadline; now = NowNs()) {
            const timespec left = {static_cast<time_t>((deadline - now) / kNsPerSecond),
                                   static_cast<long>((deadline - now) % kNsPerSecond)};
            pollfd watched = {descriptor, POLLIN, 0};
            ppoll(&watched, 1, &left, nullptr);
            while (XPending(display) > 0) {
                XEvent event;
                XNextEvent(display, &event);
            }
        }
        const uint32_t colour = frame % 2 == 0 ? 0xAAAAAAU : 0x000000U;
        auto* row = reinterpret_cast<uint32_t*>(image->data);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) row[y * (image->bytes_per_line / 4) + x] = colour;
        }
        if (shared) {
            XShmPutImage(display, window, gc, image, 0, 0, 0, 0, static_cast<unsigned>(width),
                         static_cast<unsigned>(height), False);
            XSync(display, False);
        } else {
            XPutImage(display, window, gc, image, 0, 0, 0, 0, static_cast<unsigned>(width),
                      static_cast<unsigned>(height));
            XFlush(display);
        }
    }
}
