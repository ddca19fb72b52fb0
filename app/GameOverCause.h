// What ended a run: the obstacle the character ran into, the chunk of track it
// stands in and the face that was met, for the balance tables. Read off the
// scene at the frame the game over shows; it changes nothing.
#pragma once

#include <string>

class Engine;
class SceneObject;

struct GameOverCause {
    std::string chunk;     // the chunk's name ("Chunk_Slalom"), or "track" outside any chunk
    std::string obstacle;  // the obstacle's name and its z in the chunk ("Gate@-18"), or "none" when none is near
    std::string face;      // "front" when met head on, else "side"
};

GameOverCause FindGameOverCause(Engine& e, const SceneObject& character);
