// What the page tells scripts about the running game, as one JSON object
// (window.swaystack.state() in the page): which screen shows, how far the run
// has come, the stored progress, the canvas, the render quality (its level,
// whether it is chosen automatically, and the last median frame as a share of
// the display's pace: 1 is on time), and the sound: what went to the
// browser and how loud it was since the last mark. Browser tests read it to check
// that the game reacts to taps and drags; nothing in the game depends on it.
#pragma once

#include <string>

class Engine;
class WebFrontEnd;
class WebGameSound;

// sound: null when the page has none.
std::string DescribePage(Engine& engine, const WebFrontEnd& front, WebGameSound* sound);
