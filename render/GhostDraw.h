// The ghosts of kept runs as the frame draws them: each a see-through runner
// (the run pose, or the carrying pose under a tower) with its tower of
// see-through boxes and its name above it, facing the camera. They go to the
// transparent lists only, so they never cast a shadow or hide the player.
#pragma once

#include "platform/GhostFigures.h"
#include "render/CharacterFigure.h"

class Font;
struct FrameData;

// Adds every shown ghost to the frame. Allocates nothing once the lists have grown.
void AddGhosts(const GhostFigures& ghosts, const Font* font, FigureParts& scratch, FrameData& out);
