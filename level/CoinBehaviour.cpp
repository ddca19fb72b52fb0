/*
 * Spins the coin each frame and, on its first touch by the player or a box, gives feedback,
 * launches a flying copy on the screen and removes itself. The flight is only for show: the stored
 * total grows here, even without a template or camera.
 */
#include "level/CoinBehaviour.h"

#include "level/CoinUiBehaviour.h"
#include "level/Global.h"
#include "level/StoredKeys.h"
#include "level/StoredProgress.h"
#include "platform/Engine.h"
#include "platform/Physics.h"
#include "platform/Registry.h"
#include "platform/Render.h"

REGISTER_BEHAVIOUR(CoinBehaviour, Field("CoinUi", &CoinBehaviour::CoinUi));

void CoinBehaviour::OnFrame() { Object().RotateLocal(Vec3::Up(), 40.0f * Time().deltaTime); }

void CoinBehaviour::OnTriggerBegin(Collider& other) {
    const std::string& tag = other.Object().tag;
    if ((tag != "Player" && tag != "Box") || done) return;
    // Latched before anything else, so a second collider touching the same coin cannot count it
    // twice.
    done = true;
    PlayHaptic(HapticKind::LightImpact);
    PlaySound(SoundCue::Coin);
    Log("CoinCollected");

    Camera* cam = Engine::Get().MainCamera();
    Global* g = Global::Main();
    if (CoinUi && cam) {
        // The copy starts at the coin's projected screen position, so it seems to leave the track
        // from the same spot.
        SceneObject* flying = Instantiate(*CoinUi, cam->WorldToScreenPoint(Object().Position()), Quat::Identity());
        if (g && g->InGameCanvas) flying->SetParent(g->InGameCanvas.Get(), true);
        if (auto* coin = flying->Get<CoinUiBehaviour>()) coin->AnimateCoin();
    }
    StoredProgress::Add(Settings(), StoredKeys::CoinsSaved, 0, 1);
    Destroy(&Object());
}
