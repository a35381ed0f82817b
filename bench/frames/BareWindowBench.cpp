// The floor under the intro's start-up on this machine: a bare SDL window with an OpenGL
// context and one frame (a clear and one triangle, swapped and finished), on the same
// drivers and with the same window and context attributes as the intro, but none of its
// assets. What the intro's start-up takes beyond this is its own.
//
//   bare_window_bench
#include <GL/gl.h>
#include <SDL.h>

#include <cstdio>
#include <cstdlib>

#include "bench/frames/ProcessClock.h"
#include "intro/Layout.h"

int main()
{
    const double mainSinceBoot = SecondsSinceBoot();
    const double processStart = ProcessStartSeconds();
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);

    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "bare_window_bench: %s\n", SDL_GetError());
        return 1;
    }
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_Window* window = SDL_CreateWindow("bare_window_bench", 0, 0, ClientWidth, ClientHeight,
                                          SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN | SDL_WINDOW_BORDERLESS);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_GL_SetAttribute(SDL_GL_BUFFER_SIZE, 32);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
    SDL_GLContext context = window ? SDL_GL_CreateContext(window) : nullptr;
    if (!context) {
        std::fprintf(stderr, "bare_window_bench: %s\n", SDL_GetError());
        return 1;
    }
    const double contextSinceBoot = SecondsSinceBoot();

    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glBegin(GL_TRIANGLES);
    glVertex2f(0.0f, 0.0f);
    glVertex2f(1.0f, 0.0f);
    glVertex2f(0.0f, 1.0f);
    glEnd();
    SDL_GL_SwapWindow(window);
    glFinish();
    const double frameSinceBoot = SecondsSinceBoot();

    if (processStart >= 0.0)
        std::printf("bare window, process start to first frame: %8.1f ms  (kernel start time, in %ld ms steps)\n",
                    1e3 * (frameSinceBoot - processStart), ProcessStartStepMs());
    std::printf("bare window, main to first frame:          %8.1f ms  (window and context %.1f ms, frame %.1f ms)\n",
                1e3 * (frameSinceBoot - mainSinceBoot), 1e3 * (contextSinceBoot - mainSinceBoot),
                1e3 * (frameSinceBoot - contextSinceBoot));
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
