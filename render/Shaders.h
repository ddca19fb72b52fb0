// GLSL ES 3.00 sources of the renderer's programs. The same sources run on
// phones, WebGL2 and Mesa.
#pragma once

namespace shaders {

// The sky seen along a direction; distant things fade into exactly this colour.
inline constexpr const char* kSkyFunction = R"(
uniform vec3 uZenith;
uniform vec3 uHorizon;
uniform vec3 uGround;
vec3 SkyColor(vec3 dir) {
    float y = dir.y;
    vec3 c = y >= 0.0 ? mix(uHorizon, uZenith, pow(smoothstep(0.0, 0.65, y), 0.8))
                      : mix(uHorizon, uGround, smoothstep(0.0, 0.25, -y));
    return c + vec3(1.0, 0.97, 0.9) * 0.08 * exp(-abs(y) * 18.0);
}
)";

// Instanced primitives: position + rotation (quaternion) + scale per instance.
inline constexpr const char* kInstanceVertexCommon = R"(#version 300 es
precision highp float;
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec3 iPosition;
layout(location = 3) in vec4 iRotation;
layout(location = 4) in vec3 iScale;
layout(location = 5) in vec4 iColor;
layout(location = 6) in float iEdge;
vec3 Rotate(vec4 q, vec3 v) {
    vec3 t = 2.0 * cross(q.xyz, v);
    return v + q.w * t + cross(q.xyz, t);
}
vec3 SafeScale(vec3 s) {
    return sign(s + 1e-9) * max(abs(s), vec3(1e-4));
}
)";

// Body of the lit vertex shader, joined behind kInstanceVertexCommon, which holds the version
// line, the inputs and both helpers. Normals are divided by the scale where positions are
// multiplied, so they stay square to a stretched surface: with scale (2, 1, 1) the slanted normal
// (1, 1, 0) becomes (0.5, 1, 0) before normalizing. SafeScale turns a zero scale into 0.0001, so
// the division has no zero to meet. vLocal stays unscaled and vScale loses its sign because the
// fragment shader multiplies the two into edge distances.
inline constexpr const char* kLitVertexMain = R"(
uniform mat4 uViewProj;
uniform mat4 uLightViewProj;
out vec3 vWorld;
out vec3 vNormal;
out vec4 vColor;
out vec3 vLocal;
out vec3 vScale;
out float vEdge;
out vec4 vShadow;
void main() {
    vec3 s = SafeScale(iScale);
    vec3 world = iPosition + Rotate(iRotation, aPosition * s);
    vec3 n = normalize(Rotate(iRotation, aNormal / s));
    vWorld = world;
    vNormal = n;
    vColor = iColor;
    vLocal = aPosition;
    vScale = abs(s);
    vEdge = iEdge;
    // A small push along the normal keeps lit faces from shadowing themselves.
    vShadow = uLightViewProj * vec4(world + n * 0.06, 1.0);
    gl_Position = uViewProj * vec4(world, 1.0);
}
)";

// Start of the lit fragment shader. It is separate from the body because #version must come first,
// while kSkyFunction and a definition of SHADOW_TAPS have to stand between the two. GLSL ES gives
// fragment shaders no default precision for float or for shadow samplers, so both are set here.
inline constexpr const char* kLitFragmentHeader = R"(#version 300 es
precision highp float;
precision highp sampler2DShadow;
)";

// Needs kSkyFunction and SHADOW_TAPS ahead of it. Below 4 taps Shadow takes one, at 4 four, above
// 4 twelve where the first four disagree; outside the map everything counts as lit, with a fade
// from 0.85 to hide the border. Diffuse light wraps round: a face side-on to the sun still gets
// 0.25 / 1.25 = 0.2. Full shadow keeps 35% of it. The edge darkening assumes a box from -0.5 to
// 0.5: distances (0, 0.3, 0.05) give max(0, min(0.3, 0.05)) = 0.05, inside the 0.07 border. One
// reach past the fog start, fog is about 63%.
inline constexpr const char* kLitFragment = R"(
in vec3 vWorld;
in vec3 vNormal;
in vec4 vColor;
in vec3 vLocal;
in vec3 vScale;
in float vEdge;
in vec4 vShadow;
uniform sampler2DShadow uShadowMap;
uniform vec3 uTowardLight;
uniform vec3 uCameraPosition;
uniform vec3 uSunColor;
uniform vec3 uSkyAmbient;
uniform vec3 uGroundAmbient;
uniform vec2 uFog;  // start, 1 / reach
uniform float uShadowSpread;  // tap distance in shadow-map coordinates
out vec4 fragColor;

// A Poisson disc; the first four lie one in each direction.
const vec2 kTaps[12] = vec2[12](
    vec2(-0.840, -0.074), vec2(0.962, -0.195), vec2(-0.203, 0.621), vec2(0.185, -0.893),
    vec2(-0.326, -0.406), vec2(-0.696, 0.457), vec2(0.473, -0.480), vec2(0.519, 0.767),
    vec2(0.507, 0.064), vec2(0.896, 0.412), vec2(-0.322, -0.933), vec2(-0.792, -0.598));

float Shadow() {
    vec3 p = vShadow.xyz / vShadow.w * 0.5 + 0.5;
    float edge = max(abs(p.x - 0.5), abs(p.y - 0.5)) * 2.0;
    if (edge >= 1.0 || p.z >= 1.0) return 1.0;
    // The tap count is compiled in (SHADOW_TAPS): a software rasteriser runs
    // both sides of a branch on a uniform, so a run-time choice saves nothing.
#if SHADOW_TAPS < 4
    float s = texture(uShadowMap, p);  // one tap, still filtered 2x2 by the comparison sampler
#else
    // Four taps first; only where they disagree (the soft edge) are the rest worth taking.
    float sum = 0.0;
    for (int i = 0; i < 4; ++i) sum += texture(uShadowMap, vec3(p.xy + kTaps[i] * uShadowSpread, p.z));
    float s = sum / 4.0;
#if SHADOW_TAPS > 4
    if (s > 0.001 && s < 0.999) {
        for (int i = 4; i < 12; ++i) sum += texture(uShadowMap, vec3(p.xy + kTaps[i] * uShadowSpread, p.z));
        s = sum / 12.0;
    }
#endif
#endif
    return mix(s, 1.0, smoothstep(0.85, 1.0, edge));
}

void main() {
    vec3 n = normalize(vNormal);
    if (!gl_FrontFacing) n = -n;
    float shadow = Shadow();
    float ndl = dot(n, uTowardLight);
    float diffuse = clamp((ndl + 0.25) / 1.25, 0.0, 1.0);
    vec3 ambient = mix(uGroundAmbient, uSkyAmbient, n.y * 0.5 + 0.5);
    vec3 toEye = normalize(uCameraPosition - vWorld);
    vec3 h = normalize(toEye + uTowardLight);
    float highlight = pow(max(dot(n, h), 0.0), 40.0) * 0.18 * shadow;
    vec3 base = vColor.rgb;
    vec3 lit = base * (ambient + uSunColor * diffuse * mix(0.35, 1.0, shadow)) + vec3(highlight);
    // A soft rim from the sky keeps silhouettes readable against the road.
    float rim = pow(1.0 - max(dot(n, toEye), 0.0), 3.0);
    lit += uSkyAmbient * rim * 0.18;
    if (vEdge > 0.0) {
        // Darken the border of each box face, measured in world units, for a bevelled look.
        vec3 d = (0.5 - abs(vLocal)) * vScale;
        // On a face one distance is zero; the middle one is the way to the nearest edge.
        float b = max(min(d.x, d.y), min(max(d.x, d.y), d.z));
        lit *= mix(1.0 - 0.28 * vEdge, 1.0, smoothstep(0.0, 0.07, b));
    }
    vec3 view = vWorld - uCameraPosition;
    float f = max(length(view) - uFog.x, 0.0) * uFog.y;
    float fog = 1.0 - exp(-f * f);
    fragColor = vec4(mix(lit, SkyColor(normalize(view)), fog), vColor.a);
}
)";

// Places an instance exactly as kLitVertexMain does, with the same helpers from
// kInstanceVertexCommon, but seen from the light. The two must change together: a different
// position here would part shadows from the objects that cast them. The push along the normal is
// left to the lit pass, so the depth stored here is that of the surface itself.
inline constexpr const char* kDepthVertexMain = R"(
uniform mat4 uLightViewProj;
void main() {
    vec3 s = SafeScale(iScale);
    vec3 world = iPosition + Rotate(iRotation, aPosition * s);
    gl_Position = uLightViewProj * vec4(world, 1.0);
}
)";

// The colour is a constant because the result that counts is the depth, which GL takes from
// gl_Position without help from this shader. Shadow compares against that depth, so a discard
// added here would also cut a hole in the shadow.
inline constexpr const char* kDepthFragment = R"(#version 300 es
precision mediump float;
out vec4 fragColor;
void main() { fragColor = vec4(1.0); }
)";

// A triangle over the whole viewport, on the far plane: the sky fills what
// nothing nearer covered, and the upscale pass the whole window.
inline constexpr const char* kFullScreenVertex = R"(#version 300 es
precision highp float;
out vec2 vNdc;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
    vNdc = p;
    gl_Position = vec4(p, 1.0, 1.0);
}
)";

// The 3D image, drawn over the window at the window's size (filtered when the
// image is smaller) as one rectangle of two triangles whose fragment shader
// only samples: Mesa's software rasteriser copies such a draw on its fast
// path for plain blits, many times quicker than a shaded triangle.
inline constexpr const char* kUpscaleVertex = R"(#version 300 es
precision highp float;
out vec2 vUv;
void main() {
    vec2 p = vec2(float(gl_VertexID & 1), float(gl_VertexID >> 1));
    vUv = p;
    gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";

// Keep this to one plain fetch: arithmetic added here would take the draw off the fast path that
// kUpscaleVertex is shaped for. Whether the image is smoothed when enlarged depends on the filter
// set on the texture, not on this code.
inline constexpr const char* kUpscaleFragment = R"(#version 300 es
precision mediump float;
in vec2 vUv;
uniform sampler2D uImage;
out vec4 fragColor;
void main() { fragColor = texture(uImage, vUv); }
)";

// Kept apart from kSkyFragment so that kSkyFunction can go between them: #version has to be the
// first line, and SkyColor has to be declared before main calls it.
inline constexpr const char* kSkyFragmentHeader = R"(#version 300 es
precision highp float;
)";

// Builds the view ray of a pixel from vNdc, which kFullScreenVertex makes run from -1 to 1 across
// the viewport. At the middle of the right edge vNdc is (1, 0), so with uTan.x = 1 the ray is
// uForward + uRight, 45 degrees to the side. This holds only while the three axes are unit length
// and at right angles. The ray is normalized per pixel because SkyColor reads its y as the height
// above the horizon.
inline constexpr const char* kSkyFragment = R"(
in vec2 vNdc;
uniform vec3 uRight;
uniform vec3 uUp;
uniform vec3 uForward;
uniform vec2 uTan;  // tangent of the half field of view, horizontally and vertically
out vec4 fragColor;
void main() {
    fragColor = vec4(SkyColor(normalize(uForward + uRight * vNdc.x * uTan.x + uUp * vNdc.y * uTan.y)), 1.0);
}
)";

// Line ends come in world space, one vertex each, with no instance transform. Location 1 is the
// colour here but the normal in the instanced programs, so the two cannot share a vertex layout.
inline constexpr const char* kLineVertex = R"(#version 300 es
precision highp float;
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec4 aColor;
uniform mat4 uViewProj;
out vec4 vColor;
void main() {
    vColor = aColor;
    gl_Position = uViewProj * vec4(aPosition, 1.0);
}
)";

// The colour passes through with no light, shadow or fog, so a distant line keeps its full
// strength. Between two ends of different colours it blends evenly.
inline constexpr const char* kLineFragment = R"(#version 300 es
precision mediump float;
in vec4 vColor;
out vec4 fragColor;
void main() { fragColor = vColor; }
)";

// UI quads: rounded rectangles, sprite shapes and text, one program for all.
inline constexpr const char* kUiVertex = R"(#version 300 es
precision highp float;
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec4 aOutline;
layout(location = 4) in vec4 aParams;
uniform mat4 uViewProj;
uniform vec3 uCameraPosition;
out vec2 vUv;
out vec4 vColor;
out vec4 vOutline;
out vec4 vParams;
out vec3 vView;
void main() {
    vUv = aUv;
    vColor = aColor;
    vOutline = aOutline;
    vParams = aParams;
    vView = aPosition - uCameraPosition;
    gl_Position = uViewProj * vec4(aPosition, 1.0);
}
)";

// First part of the UI fragment shader, with kSkyFunction to follow before kUiFragment. SkyColor
// must be there even when only screen elements are drawn, since the fog branch that calls it is
// chosen at run time.
inline constexpr const char* kUiFragmentHeader = R"(#version 300 es
precision highp float;
)";

// Needs kSkyFunction ahead of it. The mode numbers are those of UiMode and must change with it;
// whatever is above 7 falls to the triangle. Shape distances are negative inside, text distances
// positive. An atlas value of 128 is the glyph's edge: with 8 steps per texel, 160 lies (160 -
// 128) / 8 = 4 texels inside. Adding the outline width to that distance moves the edge outward.
// fwidth is the change of the distance across one pixel, so edges stay equally soft whatever the
// size. The ring spans radii 0.64 to 1.
inline constexpr const char* kUiFragment = R"(
in vec2 vUv;
in vec4 vColor;
in vec4 vOutline;
in vec4 vParams;
in vec3 vView;
uniform sampler2D uAtlas;
uniform vec2 uFog;  // start, 1 / reach; reach 0 for screen elements
out vec4 fragColor;

float Box(vec2 p, vec2 b, float r) {
    vec2 q = abs(p) - b + r;
    return length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;
}
float Segment(vec2 p, vec2 a, vec2 b, float r) {
    vec2 pa = p - a, ba = b - a;
    float h = clamp(dot(pa, ba) / dot(ba, ba), 0.0, 1.0);
    return length(pa - ba * h) - r;
}
float Star(vec2 p, float r, float rf) {
    const vec2 k1 = vec2(0.809016994375, -0.587785252292);
    const vec2 k2 = vec2(-k1.x, k1.y);
    p.x = abs(p.x);
    p -= 2.0 * max(dot(k1, p), 0.0) * k1;
    p -= 2.0 * max(dot(k2, p), 0.0) * k2;
    p.x = abs(p.x);
    p.y -= r;
    vec2 ba = rf * vec2(-k1.y, k1.x) - vec2(0, 1);
    float h = clamp(dot(p, ba) / dot(ba, ba), 0.0, r);
    return length(p - ba * h) * sign(p.y * ba.x - p.x * ba.y);
}
float Triangle(vec2 p) {
    const float k = 1.7320508;
    p.y += 0.25;
    p.x = abs(p.x) - 0.9;
    p.y = p.y + 0.9 / k;
    if (p.x + k * p.y > 0.0) p = vec2(p.x - k * p.y, -k * p.x - p.y) / 2.0;
    p.x -= clamp(p.x, -1.8, 0.0);
    return -length(p) * sign(p.y);
}
float Hand(vec2 p) {
    // A pointing hand: palm, raised index finger, thumb and folded fingers.
    float palm = Box(p - vec2(0.05, -0.35), vec2(0.42, 0.4), 0.18);
    float index = Segment(p, vec2(-0.12, -0.1), vec2(-0.12, 0.78), 0.14);
    float thumb = Segment(p, vec2(-0.3, -0.35), vec2(-0.62, -0.02), 0.13);
    float fingers = Box(p - vec2(0.2, 0.02), vec2(0.28, 0.13), 0.12);
    return min(min(palm, index), min(thumb, fingers));
}

void main() {
    int mode = int(vParams.x + 0.5);
    vec4 color = vColor;
    float alpha;
    if (mode == 1) {
        float d = (texture(uAtlas, vUv).r * 255.0 - 128.0) / vParams.y;  // texels, + inside
        float w = max(fwidth(d), 1e-3) * 0.75;
        float fill = smoothstep(-w, w, d);
        if (vParams.z > 0.0) {
            float outer = smoothstep(-w, w, d + vParams.z);
            color = mix(vOutline, vColor, fill);
            alpha = outer * mix(vOutline.a, vColor.a, fill);
            fragColor = vec4(color.rgb, alpha);
        } else {
            fragColor = vec4(color.rgb, color.a * fill);
        }
    } else {
        vec2 p = vUv;
        float d;
        vec3 shade = vec3(1.0);
        if (mode == 0) {
            d = Box(p, vParams.yz, vParams.w);
        } else if (mode == 2) {
            d = length(p) - 1.0;
        } else if (mode == 3) {
            d = abs(length(p) - 0.82) - 0.18;
        } else if (mode == 4) {
            float r = length(p);
            d = r - 1.0;
            // Rim, face and a raised mark, lit from the top left.
            if (r > 0.78) shade = vec3(0.8);
            else if (Box(p, vec2(0.13, 0.42), 0.1) < 0.0) shade = vec3(0.84);
            shade *= 1.0 + 0.18 * dot(p, vec2(-0.6, 0.8)) * smoothstep(0.5, 0.95, r);
        } else if (mode == 5) {
            d = Hand(p);
        } else if (mode == 6) {
            float shaft = Box(p - vec2(0.0, -0.35), vec2(0.22, 0.55), 0.06);
            vec2 q = (p - vec2(0.0, 0.45)) * 1.6;
            d = min(shaft, Triangle(q) / 1.6);
        } else if (mode == 7) {
            d = Star(p, 1.0, 0.45);
        } else {
            d = Triangle(p);
        }
        float w = max(fwidth(d), 1e-4);
        alpha = 1.0 - smoothstep(-w, w, d);
        fragColor = vec4(color.rgb * shade, color.a * alpha);
    }
    if (uFog.y > 0.0) {
        float f = max(length(vView) - uFog.x, 0.0) * uFog.y;
        fragColor.rgb = mix(fragColor.rgb, SkyColor(normalize(vView)), 1.0 - exp(-f * f));
    }
    if (fragColor.a <= 0.002) discard;
}
)";

}  // namespace shaders
