/*
 * Lays out the ads, the pause screen and control, and the status strip as shapes and text appended
 * to a UiList, and decides which presses the ads take. Sizes are written in units of a 720 x 1280
 * screen and multiplied by UiScale, with y running up from the bottom. Later items are meant to
 * lie over earlier ones, so the order of calls matters. BannerRect and CloseButtonRect serve both
 * the drawing and HandlePress, which keeps what is seen and what can be pressed in one place.
 */
#include "render/Overlays.h"

#include <string>

#include <algorithm>

#include "platform/services/LocalAdsSdk.h"
#include "render/Font.h"

namespace overlays {
namespace {

// The smaller ratio wins, so the layout fits both ways: 1080 x 1920 gives 1.5, while 1440 x 1280
// gives 1, not 2.
float UiScale(Vec2 screen) {
    return std::min(screen.x / 720.0f, screen.y / 1280.0f);
}

const Color kInk{0.1f, 0.12f, 0.2f, 1};
const Color kAdBadge{1.0f, 0.8f, 0.18f, 1};

// The badge hangs from the middle of its left edge, not its centre: it runs 50 units right of that
// point and 17 up and down.
void Badge(UiList& out, const Font& font, Vec2 at, float s) {
    AddScreenRect(out, at.x, at.y - 17 * s, at.x + 50 * s, at.y + 17 * s, 8 * s, kAdBadge);
    AddScreenText(out, font, {at.x + 25 * s, at.y}, "Ad", 22 * s, TextAlign::Center, kInk);
}

void FullScreenAd(UiList& out, const Font& font, Vec2 screen, const char* kind, const char* line,
                  bool closable) {
    const float s = UiScale(screen);
    const Vec2 c = screen * 0.5f;
    // Opaque, and a pixel past every edge so its smoothed border falls outside
    // the window: the game is not drawn under a full-screen ad at all.
    AddScreenRect(out, -1, -1, screen.x + 1, screen.y + 1, 0, Color(0.03f, 0.04f, 0.09f, 1));
    // Half sizes, measured from the centre: the card is 600 x 860 units.
    const float w = 300 * s, h = 430 * s;
    AddScreenRect(out, c.x - w, c.y - h, c.x + w, c.y + h, 36 * s, Color(0.98f, 0.98f, 1.0f, 1));
    AddScreenRect(out, c.x - w, c.y + h * 0.15f, c.x + w, c.y + h, 36 * s, Color(0.23f, 0.55f, 1.0f, 1));
    // This square-cornered strip covers the blue panel's rounded bottom corners, so blue meets
    // white in a straight line. It is 0.15 x 430 = 64.5 units high, more than the corner radius of
    // 36.
    AddScreenRect(out, c.x - w, c.y + h * 0.15f, c.x + w, c.y + h * 0.3f, 0, Color(0.23f, 0.55f, 1.0f, 1));
    AddScreenSprite(out, {c.x, c.y + h * 0.6f}, {230 * s, 230 * s}, UiMode::Star,
                    Color(1.0f, 0.84f, 0.25f, 1));
    Badge(out, font, {c.x - w + 28 * s, c.y + h - 40 * s}, s);
    AddScreenText(out, font, {c.x, c.y - h * 0.05f}, kind, 54 * s, TextAlign::Center, kInk);
    AddScreenText(out, font, {c.x, c.y - h * 0.28f}, line, 28 * s, TextAlign::Center,
                  Color(0.35f, 0.38f, 0.48f, 1));
    AddScreenText(out, font, {c.x, c.y - h * 0.78f}, "Swaystack \xC2\xB7 local test ads", 24 * s,
                  TextAlign::Center, Color(0.55f, 0.58f, 0.66f, 1));
    if (closable) {
        ScreenRect r = CloseButtonRect(screen);
        Vec2 centre{(r.x0 + r.x1) * 0.5f, (r.y0 + r.y1) * 0.5f};
        AddScreenSprite(out, centre, {80 * s, 80 * s}, UiMode::Circle, Color(1, 1, 1, 0.95f));
        AddScreenText(out, font, centre, "\xC3\x97", 60 * s, TextAlign::Center, kInk);
    }
}

}  // namespace

ScreenRect BannerRect(const LocalAdsSdk& sdk, Vec2 screen) {
    const float h = 100 * UiScale(screen);
    if (sdk.BannerPlace() == BannerPosition::Top) return {0, screen.y - h, screen.x, screen.y};
    return {0, 0, screen.x, h};
}

ScreenRect CloseButtonRect(Vec2 screen) {
    const float s = UiScale(screen);
    // Generous: a thumb must find it first time.
    const float r = 56 * s;
    // The square ends 14 units short of the top and right edges. The circle drawn in it is 80
    // units across, so a press up to 16 units beside the circle still counts.
    const Vec2 c{screen.x - 70 * s, screen.y - 70 * s};
    return {c.x - r, c.y - r, c.x + r, c.y + r};
}

void BuildAds(const LocalAdsSdk* sdk, const Font& font, Vec2 screen, UiList& out) {
    if (!sdk) return;
    const float s = UiScale(screen);
    if (sdk->BannerVisible()) {
        ScreenRect b = BannerRect(*sdk, screen);
        AddScreenRect(out, b.x0, b.y0, b.x1, b.y1, 0, Color(0.1f, 0.11f, 0.16f, 0.97f));
        AddScreenRect(out, b.x0, b.y1 - 2 * s, b.x1, b.y1, 0, Color(1, 1, 1, 0.12f));
        const float mid = (b.y0 + b.y1) * 0.5f;
        Badge(out, font, {b.x0 + 24 * s, mid}, s);
        AddScreenText(out, font, {b.x0 + 92 * s, mid}, "Test banner \xC2\xB7 your ad could be here", 26 * s,
                      TextAlign::Left, Color(0.92f, 0.94f, 1.0f, 1));
    }
    // Appended after the banner so that the ad covers it. HandlePress tests the two kinds in this
    // same order; keep them alike, or the ad drawn and the ad taking the press could differ.
    if (sdk->InterstitialShowing())
        FullScreenAd(out, font, screen, "Interstitial ad",
                     "A full-screen test ad.\nTap \xC3\x97 to close it.", true);
    else if (sdk->RewardedShowing())
        FullScreenAd(out, font, screen, "Rewarded video",
                     "Watching a test video\nfor your reward\xE2\x80\xA6", false);
}

void BuildPause(const Font& font, Vec2 screen, UiList& out) {
    const float s = UiScale(screen);
    const Vec2 c = screen * 0.5f;
    AddScreenRect(out, 0, 0, screen.x, screen.y, 0, Color(0.02f, 0.04f, 0.12f, 0.6f));
    AddScreenText(out, font, {c.x, c.y + 150 * s}, "PAUSED", 96 * s, TextAlign::Center, Color::White(),
                  Color(0.1f, 0.16f, 0.4f, 1));
    // A play sign says what a tap does; the triangle's centroid sits a little
    // right of its box's centre, so the box is nudged left to look centred.
    AddScreenSprite(out, c, {170 * s, 170 * s}, UiMode::Circle, Color(1, 1, 1, 0.95f));
    UiPlacement play;
    // Once turned, the triangle has its wide side on the left and its centroid left of the box's
    // centre, so the box goes 8 units right to balance in the circle.
    play.pose.position = {c.x + 8 * s, c.y, 0};
    play.pose.rotation = FromEuler({0, 0, -90});  // the triangle points up; a play sign points right
    AddSprite(out, play, {84 * s, 84 * s}, UiMode::Triangle, Color(0.16f, 0.22f, 0.45f, 1));
    AddScreenText(out, font, {c.x, c.y - 150 * s}, "Tap to resume", 40 * s, TextAlign::Center,
                  Color(1, 1, 1, 0.95f));
    AddScreenText(out, font, {c.x, c.y - 205 * s}, "or press Esc", 28 * s, TextAlign::Center,
                  Color(1, 1, 1, 0.7f));
}

void BuildPauseButton(const ScreenRect& at, UiList& out) {
    const float w = at.x1 - at.x0, h = at.y1 - at.y0;
    if (w <= 0 || h <= 0) return;
    const Vec2 c{(at.x0 + at.x1) * 0.5f, (at.y0 + at.y1) * 0.5f};
    const float d = std::min(w, h);
    AddScreenSprite(out, c, {d, d}, UiMode::Circle, Color(0.05f, 0.08f, 0.2f, 0.45f));
    // For a button 100 pixels across, the bars are 11 wide and 40 high, and each starts 9 from the
    // centre, leaving 18 between them.
    const float barW = d * 0.11f, barH = d * 0.4f, gap = d * 0.09f;
    for (float side : {-1.0f, 1.0f}) {
        const float x = c.x + side * (gap + barW * 0.5f);
        AddScreenRect(out, x - barW * 0.5f, c.y - barH * 0.5f, x + barW * 0.5f, c.y + barH * 0.5f, barW * 0.3f,
                      Color::White());
    }
}

void BuildAll(const Font& font, Vec2 screen, const OverlayState& state, UiList& out) {
    if (state.pauseControl) BuildPauseButton(state.pauseRect, out);
    // Without an ads object no ad can be up, and BuildAds returns at once.
    const bool fullScreenAd = state.ads && (state.ads->InterstitialShowing() || state.ads->RewardedShowing());
    if (state.paused && !fullScreenAd) BuildPause(font, screen, out);
    BuildAds(state.ads, font, screen, out);
}

void BuildStatus(const Font& font, Vec2 screen, const std::string& text, UiList& out) {
    const float s = UiScale(screen);
    const float h = 56 * s;
    AddScreenRect(out, 0, screen.y - h, screen.x, screen.y, 0, Color(0.02f, 0.04f, 0.12f, 0.6f));
    AddScreenText(out, font, {screen.x * 0.5f, screen.y - h * 0.7f}, text, 28 * s, TextAlign::Center,
                  Color(1, 1, 1, 0.95f));
}

// A full-screen ad takes every press, even one that does nothing or the one that closes it, so
// none falls through to the game. A banner takes just the presses inside its strip and does
// nothing with them.
bool HandlePress(LocalAdsSdk* sdk, Vec2 p, Vec2 screen) {
    if (!sdk) return false;
    if (sdk->InterstitialShowing()) {
        if (CloseButtonRect(screen).Contains(p)) sdk->CloseInterstitial();
        return true;
    }
    if (sdk->RewardedShowing()) return true;
    return sdk->BannerVisible() && BannerRect(*sdk, screen).Contains(p);
}

}  // namespace overlays
