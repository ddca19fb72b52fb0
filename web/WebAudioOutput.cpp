#include "web/WebAudioOutput.h"

#include <emscripten/emscripten.h>

#include <string>

#include "platform/Log.h"

namespace {

// The output whose feed the page's node reads; one per page.
WebAudioOutput* g_output = nullptr;

// Makes the context and its node, and hears the gestures that may start it
// and the page's visibility. Returns 1 when made; 0 when the browser has no
// Web Audio (Module.audioProblem says why).
//
// Two ways to the device. On a cross-origin isolated page (served with the
// COOP and COEP headers) an audio worklet plays from a ring shared with the
// page: the page keeps the ring `lead` frames ahead, topping it up every frame
// and on a 10 ms timer, and the worklet on the browser's audio thread never
// waits for the page; a frame that takes long only uses up some of the lead,
// and each time the ring runs dry the lead doubles (up to a quarter second).
// Elsewhere a script processor asks the page for each block as it is needed,
// so a page busy at that moment is heard as a gap.
//
// Neither path makes anything per block: the samples are copied one by one
// between buffers made once.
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
        var fill = Module["_swaystack_audio_fill"];
        var l = left >> 2, r = right >> 2;
        Module.audioContext = ctx;
        Module.audioStarted = ctx.state === "running";
        ctx.onstatechange = function () {
            if (ctx.state === "running") Module.audioStarted = true;
        };

        var startScript = function () {
            var node = ctx.createScriptProcessor(blockFrames, 0, 2);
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
            Module.audioNode = node;
            Module.audioPath = "script";
        };

        // The ring: `capacity` stereo frames (a power of two), and three counters:
        // frames written, frames read, times the worklet found it empty.
        var capacity = 16384, minLead = blockFrames, maxLead = 12288;
        var startWorklet = function () {
            var ring = new Float32Array(new SharedArrayBuffer(capacity * 2 * 4));
            var counters = new Int32Array(new SharedArrayBuffer(3 * 4));
            var code =
                'registerProcessor("swaystack-output", class extends AudioWorkletProcessor {' +
                '  constructor(options) {' +
                '    super();' +
                '    this.ring = options.processorOptions.ring;' +
                '    this.counters = options.processorOptions.counters;' +
                '    this.mask = options.processorOptions.capacity - 1;' +
                '  }' +
                '  process(inputs, outputs) {' +
                '    var out = outputs[0], left = out[0], right = out[1], n = left.length;' +
                '    var ring = this.ring, mask = this.mask, c = this.counters;' +
                '    var read = Atomics.load(c, 1), queued = (Atomics.load(c, 0) - read) | 0;' +
                '    var take = queued < n ? queued : n, i = 0;' +
                '    for (; i < take; i++) { var at = ((read + i) & mask) * 2; left[i] = ring[at]; right[i] = ring[at + 1]; }' +
                '    for (; i < n; i++) left[i] = right[i] = 0;' +
                '    if (take < n) Atomics.add(c, 2, 1);' +
                '    Atomics.store(c, 1, (read + take) | 0);' +
                '    return true;' +
                '  }' +
                '});';
            var url = URL.createObjectURL(new Blob([code], { type: "text/javascript" }));
            return ctx.audioWorklet.addModule(url).then(function () {
                URL.revokeObjectURL(url);
                var node = new AudioWorkletNode(ctx, "swaystack-output", {
                    numberOfInputs: 0, numberOfOutputs: 1, outputChannelCount: [2],
                    processorOptions: { ring: ring, counters: counters, capacity: capacity }
                });
                node.connect(ctx.destination);
                var filled = false, seenDry = 0;
                Module.audioLead = minLead;
                Module.audioPump = function () {
                    if (ctx.state !== "running") return;
                    var write = Atomics.load(counters, 0), read = Atomics.load(counters, 1);
                    var dry = Atomics.load(counters, 2);
                    if (dry !== seenDry) {
                        seenDry = Module.audioDry = dry;
                        // Ran dry after it had been filled: the page fell behind; keep more in hand.
                        if (filled) Module.audioLead = Math.min(Module.audioLead * 2, maxLead);
                    }
                    var queued = (write - read) | 0;
                    while (queued < Module.audioLead) {
                        var got = fill(Math.min(Module.audioLead - queued, blockFrames));
                        if (got <= 0) break;
                        var heap = HEAPF32;
                        for (var i = 0; i < got; i++) {
                            var at = ((write + i) & (capacity - 1)) * 2;
                            ring[at] = heap[l + i];
                            ring[at + 1] = heap[r + i];
                        }
                        write = (write + got) | 0;
                        Atomics.store(counters, 0, write);
                        queued += got;
                        filled = true;
                    }
                };
                Module.audioTimer = setInterval(Module.audioPump, 10);
                Module.audioNode = node;
                Module.audioPath = "worklet";
            });
        };

        var isolated = self.crossOriginIsolated && typeof SharedArrayBuffer === "function" &&
                       ctx.audioWorklet && typeof AudioWorkletNode === "function";
        if (isolated) {
            Module.audioReady = startWorklet().catch(function (e) {
                console.warn("sound: no audio worklet (" + e + "); a script processor plays instead");
                startScript();
            });
        } else {
            startScript();
            Module.audioReady = Promise.resolve();
        }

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
        if (Module.audioTimer) clearInterval(Module.audioTimer);
        if (Module.audioNode) {
            Module.audioNode.onaudioprocess = null;
            Module.audioNode.disconnect();
        }
        if (Module.audioContext) Module.audioContext.close();
    } catch (e) {}
    Module.audioNode = Module.audioContext = Module.audioWake = Module.audioVisibility = null;
    Module.audioPump = Module.audioTimer = null;
});

// Tops up the worklet's ring (nothing on the script processor's path).
EM_JS(void, web_audio_pump, (), {
    if (Module.audioPump) Module.audioPump();
});

EM_JS(int, web_audio_started, (), {
    return Module.audioStarted ? 1 : 0;
});

// The reason the context could not be made, copied into `out` (`size` bytes).
EM_JS(void, web_audio_problem, (char* out, int size), {
    stringToUTF8(String(Module.audioProblem || "unknown"), out, size);
});

}  // namespace

// The page asks for the next `frames` frames; the feed's two channel buffers
// hold them afterwards. Returns how many it filled (0 when closed).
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

void WebAudioOutput::Pump() {
    if (_open) web_audio_pump();
}

bool WebAudioOutput::Started() const { return _open && web_audio_started() != 0; }
