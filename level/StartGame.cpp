/*
 * Starts the run once, finding Global on the button's parent and the hint through a scene
 * reference.
 */
#include "level/StartGame.h"

#include "feedback/HowToPlay.h"
#include "level/Global.h"
#include "platform/Engine.h"
#include "platform/Registry.h"

REGISTER_BEHAVIOUR(StartGame, Field("Slider", &StartGame::Slider));

void StartGame::OnPointerPress() {
    if (Done) return;
    // Set before the calls below, so only one press ever gets past the check above.
    Done = true;
    PlaySound(SoundCue::ButtonPressed);
    SceneObject* camera = Object().Parent();
    if (Global* g = camera ? camera->Get<Global>() : nullptr) g->StartGame();
    if (HowToPlay* hint = Slider ? Slider->Get<HowToPlay>() : nullptr) hint->KillHTP();
}
