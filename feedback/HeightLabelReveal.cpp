/*
 * Hides the rung's panel at start, then checks on each late frame whether it may appear. A
 * condition that fails just returns, so the check repeats next frame; the first full pass latches
 * _shown and ends the polling.
 */
#include "feedback/HeightLabelReveal.h"

#include "level/Global.h"
#include "platform/Registry.h"
#include "platform/SceneObject.h"
#include "tower/Box.h"
#include "tower/TowerController.h"

REGISTER_BEHAVIOUR(HeightLabelReveal, Field("revealDistance", &HeightLabelReveal::revealDistance),
                   Field("aboveTop", &HeightLabelReveal::aboveTop));

void HeightLabelReveal::OnStart() {
    if (SceneObject* panel = Object().Child(0)) panel->SetActive(false);
}

void HeightLabelReveal::OnLateFrame() {
    if (_shown) return;
    Global* g = Global::Main();
    SceneObject* player = g ? g->Player.Get() : nullptr;
    SceneObject* root = g ? g->OurTower.Get() : nullptr;
    if (!player || !root) return;
    // Never over the run's HUD: the ladder waits until the finish has put it away.
    if (g->InGameCanvas && g->InGameCanvas->ActiveInHierarchy()) return;
    const Vec3 rung = Object().Position();
    // The difference is signed, so a rung the player has already passed is negative and counts as
    // near.
    if (rung.z - player->Position().z > revealDistance) return;
    float top = root->Position().y;
    // An empty tower is measured from its root. With the top at 6 and aboveTop at 1.5, a rung at
    // 7.5 shows and one at 7.6 waits.
    if (const auto* tower = root->Get<TowerController>(); tower && tower->NumberOfBox() > 0)
        top = tower->boxes.back()->position.y;
    if (rung.y > top + aboveTop) return;
    _shown = true;
    if (SceneObject* panel = Object().Child(0)) panel->SetActive(true);
}
