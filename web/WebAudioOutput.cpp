#include "web/WebAudioOutput.h"

#include <emscripten/emscripten.h>

#include <string>

#include "platform/Log.h"

namespace {

// The output whose feed the page's node reads; one per page.
WebAudioOutput* g_output = nullptr;

// Makes the context and the node, and hears the gestures that may start it
// and the page's visibility. Returns 1 when made; 0 when the browser has no
// Web Audio (the message says why).
EM_JS(int, web_audio_open, (int sampleRate, int blockFrames, const float* left, const float* right), {
    try {
        var Ctx = window.AudioContext || window.webkitAudioContext;
        if (!Ctx) {
            Module.audioProblem = "this browser has no Web Audio";
            return 0;
        }
        var ctx;
        try {
            ctx = new Ctx({ sampleRate: sampleRate, latencyHint: "interactive" });
        } catch (e) {
            ctx = new Ctx();
        }
        var node = ctx.createScriptProcessor(blockFrames, 0, 2);
        var fill = Module["_swaystack_audio_fill"];
        var l = left >> 2, r = right >> 2;
        // The block's channels are copied sample by sample: nothing is made per block.
        node.onaudioprocess = function (ev) {
            var out = ev.outputBuffer, n = out.length;
            var outL = out.getChannelData(0), outR = out.getChannelData(1);
            var filled = fill(n), heap = HEAPF32, i = 0;
            for (; i < filled; i++) {
                outL[i] = heap[l + i];
                outR[i] = heap[r + i];
            }
            for (; i < n; i++) outL[i] = outR[i] = 0;
        };
        node.connect(ctx.destination);
        Module.audioContext = ctx;
        Module.audioNode = node;
        Module.audioStarted = ctx.state === "running";
        ctx.onstatechange = function () {
            if (ctx.state === "running") Module.audioStarted = true;
        };
        var wake = function () {
            if (ctx.state !== "running" && ctx.state !== "closed" && !document.hidden) {
                ctx.resume().catch(function () {});
            }
        };
        // The events a browser counts as the player's gesture.
        Module.audioWake = wake;
        ["pointerdown", "pointerup", "mousedown", "touchend", "keydown", "click"].forEach(function (t) {
            window.addEventListener(t, wake, true);
        });
        Module.audioVisibility = function () {
            if (document.hidden) {
                if (ctx.state === "running") ctx.suspend().catch(function () {});
            } else if (Module.audioStarted) {
                wake();
            }
        };
        document.addEventListener("visibilitychange", Module.audioVisibility);
        return 1;
    } catch (e) {
        Module.audioProblem = String(e);
        return 0;
    }
});

EM_JS(void, web_audio_close, (), {
    try {
        if (Module.audioWake) {
            ["pointerdown", "pointerup", "mousedown", "touchend", "keydown", "click"].forEach(function (t) {
                window.removeEventListener(t, Module.audioWake, true);
            });
        }
        if (Module.audioVisibility) document.removeEventListener("visibilitychange", Module.audioVisibility);
        if (Module.audioNode) {
            Module.audioNode.onaudioprocess = null;
            Module.audioNode.disconnect();
        }
        if (Module.audioContext) Module.audioContext.close();
    } catch (e) {}
    Module.audioNode = Module.audioContext = Module.audioWake = Module.audioVisibility = null;
});

EM_JS(int, web_audio_started, (), {
    return Module.audioStarted ? 1 : 0;
});

// The reason the context could not be made, copied into `out` (`size` bytes).
EM_JS(void, web_audio_problem, (char* out, int size), {
    stringToUTF8(String(Module.audioProblem || "unknown"), out, size);
});

}  // namespace

// The page's node asks for the next `frames` frames; the feed's two channel
// buffers hold them afterwards. Returns how many it filled (0 when closed).
extern "C" EMSCRIPTEN_KEEPALIVE int swaystack_audio_fill(int frames) {
    return g_output ? g_output->Feed().Fill(frames) : 0;
}

WebAudioOutput::~WebAudioOutput() { Close(); }

bool WebAudioOutput::Open(int sampleRate, DeviceLog* log) {
    if (_open) return true;
    g_output = this;
    if (web_audio_open(sampleRate, kBlockFrames, _feed.Left(), _feed.Right()) == 0) {
        g_output = nullptr;
        char problem[256];
        web_audio_problem(problem, sizeof problem);
        if (log) log->Write(std::string("sound: no audio (") + problem + "); the game plays silent");
        return false;
    }
    _open = true;
    return true;
}

void WebAudioOutput::Close() {
    if (!_open) return;
    web_audio_close();
    if (g_output == this) g_output = nullptr;
    _open = false;
}

bool WebAudioOutput::Started() const { return _open && web_audio_started() != 0; }
