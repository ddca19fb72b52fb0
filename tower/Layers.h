// The collision layers the tower and the box objects assign and compare. The
// numbers themselves are part of the scene's layer set-up, so they are fixed here.
#pragma once

struct Layers {
    // A box object that has joined the tower.
    static constexpr int OnTower = 8;
    // Loose boxes the tower may pick up; every tower box again after a game over.
    static constexpr int OffTower = 9;
    // Reserved for the scene's own layer set-up; the code never assigns or tests it.
    static constexpr int Tower = 10;
    // A box knocked off the tower: it can never be picked up again.
    static constexpr int Default = 0;
};
