// The entry point of the window module (app/WindowModule.h).
#include "app/WindowModule.h"

extern "C" int swaystack_windowed_main(const WindowedOptions* options) { return WindowedMain(*options); }
