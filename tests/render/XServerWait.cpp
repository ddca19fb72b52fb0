/*
 * Blocks until drawing is finished and, on X11, the server has caught up, using the display SDL
 * reports.
 */
#include "XServerWait.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>
#include <epoxy/gl.h>

void WaitForTheXServer(SDL_Window* window) {
    if (!window) return;
    glFinish();
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11) XSync(info.info.x11.display, False);
}
