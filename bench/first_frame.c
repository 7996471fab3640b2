/* The floor of the start-up figures: a program that draws corvo's first frame's prompt on its
 * terminal at once and then waits to be ended. Built twice: with the C library alone, and linked
 * with the seven libraries corvo linked before its window and player moved into the part it
 * loads on first need (SDL2, libopenmpt, Xlib, the C++ library and its helpers), none of them
 * called, so the difference is the dynamic loader's work alone. */
#include <signal.h>
#include <unistd.h>

int main(void) {
    static const char frame[] = "\x1b[2J\x1b[24;1H>corvo";
    if (write(STDOUT_FILENO, frame, sizeof frame - 1) < 0) return 1;
    for (;;) pause();
}
