#version 320 es
// The device's built-in functions: bitonic sort and merge kernels, word
// reversal, YUV to RGB conversion, the blit renderer's functions and the
// triangle-fan index conversion.
precision highp float;
precision highp int;
// A sort entry is (key, index word).  Entries past the element count carry
// the padding mark in their index word; real positions stay below it.
const uint PADDING = 0x80000000u;
const uint POSITION = 0x7FFFFFFFu;
// The key of padding entries: 0xFFFFFFFF, or 1.9375 times 2 to the 127 for floats.
// Entries rank by (padding mark, key, position): every padding entry after
// every real key, equal keys in their source order.
bool afterU(uint ka, uint ia, uint kb, uint ib) {
    if ((ia & PADDING) != (ib & PADDING)) return (ia & PADDING) != 0u;
    if (ka != kb) return ka > kb;
    return (ia & POSITION) > (ib & POSITION);
}
bool afterF(float ka, uint ia, float kb, uint ib) {
    if ((ia & PADDING) != (ib & PADDING)) return (ia & PADDING) != 0u;
    if (ka != kb) return ka > kb;
    return (ia & POSITION) > (ib & POSITION);
}
// The first position of the pair that thread i compares at distance d.
uint pairStart(uint i, uint d) { return 2u * i - (i & (d - 1u)); }
#pragma function bitonicSortSharedF32 kernel
layout(std430, binding = 0) buffer DstKey { float d_DstKey[]; };
layout(std430, binding = 1) buffer DstVal { uint d_DstVal[]; };
layout(std430, binding = 2) readonly buffer SrcKey { float d_SrcKey[]; };
layout(std140, binding = 3) uniform ArrayLength { uint arrayLength; };
shared float sKey[1024];
shared uint sVal[1024];
// One step at distance d inside the threadgroup's run.
void sharedStep(uint t, uint d, bool ascending) {
    uint a = pairStart(t, d), b = a + d;
    bool swap = afterF(sKey[a], sVal[a], sKey[b], sVal[b]);
    if (ascending ? swap : !swap) {
        float k = sKey[a]; sKey[a] = sKey[b]; sKey[b] = k;
        uint v = sVal[a]; sVal[a] = sVal[b]; sVal[b] = v;
    }
}
void sync() { memoryBarrierShared(); barrier(); }
void main() {
    uint t = gl_LocalInvocationID.x;
    uint base = gl_WorkGroupID.x * 1024u;
    for (uint h = 0u; h < 1024u; h += 512u) {
        uint p = base + t + h;
        sKey[t + h] = p < arrayLength ? d_SrcKey[p] : uintBitsToFloat(0x7F780000u);
        sVal[t + h] = p < arrayLength ? p : (p | PADDING);
    }
    for (uint size = 2u; size < 1024u; size <<= 1) {
        bool ascending = (t & (size / 2u)) == 0u;
        for (uint d = size / 2u; d > 0u; d >>= 1) {
            sync();
            sharedStep(t, d, ascending);
        }
    }
    bool ascending = (gl_WorkGroupID.x & 1u) == 0u;
    for (uint d = 512u; d > 0u; d >>= 1) {
        sync();
        sharedStep(t, d, ascending);
    }
    sync();
    d_DstKey[base + t] = sKey[t];
    d_DstVal[base + t] = sVal[t];
    d_DstKey[base + t + 512u] = sKey[t + 512u];
    d_DstVal[base + t + 512u] = sVal[t + 512u];
}
#pragma function bitonicMergeGlobalF32 kernel
layout(std430, binding = 0) buffer DstKey { float d_DstKey[]; };
layout(std430, binding = 1) buffer DstVal { uint d_DstVal[]; };
layout(std430, binding = 2) readonly buffer SrcKey { float d_SrcKey[]; };
layout(std430, binding = 3) readonly buffer SrcVal { uint d_SrcVal[]; };
layout(std140, binding = 4) uniform ArrayLength { uint arrayLength; };
layout(std140, binding = 5) uniform Size { uint size; };
layout(std140, binding = 6) uniform Stride { uint stride; };
void main() {
    uint i = gl_GlobalInvocationID.x;
    uint c = i & (arrayLength / 2u - 1u);
    bool ascending = (c & (size / 2u)) == 0u;
    uint a = pairStart(i, stride), b = a + stride;
    float ka = d_SrcKey[a], kb = d_SrcKey[b];
    uint va = d_SrcVal[a], vb = d_SrcVal[b];
    bool swap = afterF(ka, va, kb, vb);
    if (ascending ? swap : !swap) {
        d_DstKey[a] = kb; d_DstVal[a] = vb; d_DstKey[b] = ka; d_DstVal[b] = va;
    } else {
        d_DstKey[a] = ka; d_DstVal[a] = va; d_DstKey[b] = kb; d_DstVal[b] = vb;
    }
}
#pragma function bitonicMergeSharedF32 kernel
layout(std430, binding = 0) buffer DstKey { float d_DstKey[]; };
layout(std430, binding = 1) buffer DstVal { uint d_DstVal[]; };
layout(std430, binding = 2) readonly buffer SrcKey { float d_SrcKey[]; };
layout(std430, binding = 3) readonly buffer SrcVal { uint d_SrcVal[]; };
layout(std140, binding = 4) uniform ArrayLength { uint arrayLength; };
layout(std140, binding = 5) uniform Size { uint size; };
shared float sKey[1024];
shared uint sVal[1024];
// One step at distance d inside the threadgroup's run.
void sharedStep(uint t, uint d, bool ascending) {
    uint a = pairStart(t, d), b = a + d;
    bool swap = afterF(sKey[a], sVal[a], sKey[b], sVal[b]);
    if (ascending ? swap : !swap) {
        float k = sKey[a]; sKey[a] = sKey[b]; sKey[b] = k;
        uint v = sVal[a]; sVal[a] = sVal[b]; sVal[b] = v;
    }
}
void sync() { memoryBarrierShared(); barrier(); }
void main() {
    uint t = gl_LocalInvocationID.x;
    uint base = gl_WorkGroupID.x * 1024u;
    for (uint h = 0u; h < 1024u; h += 512u) {
        sKey[t + h] = d_SrcKey[base + t + h];
        sVal[t + h] = d_SrcVal[base + t + h];
    }
    uint c = gl_GlobalInvocationID.x & (arrayLength / 2u - 1u);
    bool ascending = (c & (size / 2u)) == 0u;
    for (uint d = 512u; d > 0u; d >>= 1) {
        sync();
        sharedStep(t, d, ascending);
    }
    sync();
    d_DstKey[base + t] = sKey[t];
    d_DstVal[base + t] = sVal[t];
    d_DstKey[base + t + 512u] = sKey[t + 512u];
    d_DstVal[base + t + 512u] = sVal[t + 512u];
}
#pragma function bitonicSortSharedU32 kernel
layout(std430, binding = 0) buffer DstKey { uint d_DstKey[]; };
layout(std430, binding = 1) buffer DstVal { uint d_DstVal[]; };
layout(std430, binding = 2) readonly buffer SrcKey { uint d_SrcKey[]; };
layout(std140, binding = 3) uniform ArrayLength { uint arrayLength; };
shared uint sKey[1024];
shared uint sVal[1024];
// One step at distance d inside the threadgroup's run.
void sharedStep(uint t, uint d, bool ascending) {
    uint a = pairStart(t, d), b = a + d;
    bool swap = afterU(sKey[a], sVal[a], sKey[b], sVal[b]);
    if (ascending ? swap : !swap) {
        uint k = sKey[a]; sKey[a] = sKey[b]; sKey[b] = k;
        uint v = sVal[a]; sVal[a] = sVal[b]; sVal[b] = v;
    }
}
void sync() { memoryBarrierShared(); barrier(); }
void main() {
    uint t = gl_LocalInvocationID.x;
    uint base = gl_WorkGroupID.x * 1024u;
    for (uint h = 0u; h < 1024u; h += 512u) {
        uint p = base + t + h;
        sKey[t + h] = p < arrayLength ? d_SrcKey[p] : 0xFFFFFFFFu;
        sVal[t + h] = p < arrayLength ? p : (p | PADDING);
    }
    for (uint size = 2u; size < 1024u; size <<= 1) {
        bool ascending = (t & (size / 2u)) == 0u;
        for (uint d = size / 2u; d > 0u; d >>= 1) {
            sync();
            sharedStep(t, d, ascending);
        }
    }
    bool ascending = (gl_WorkGroupID.x & 1u) == 0u;
    for (uint d = 512u; d > 0u; d >>= 1) {
        sync();
        sharedStep(t, d, ascending);
    }
    sync();
    d_DstKey[base + t] = sKey[t];
    d_DstVal[base + t] = sVal[t];
    d_DstKey[base + t + 512u] = sKey[t + 512u];
    d_DstVal[base + t + 512u] = sVal[t + 512u];
}
#pragma function bitonicMergeGlobalU32 kernel
layout(std430, binding = 0) buffer DstKey { uint d_DstKey[]; };
layout(std430, binding = 1) buffer DstVal { uint d_DstVal[]; };
layout(std430, binding = 2) readonly buffer SrcKey { uint d_SrcKey[]; };
layout(std430, binding = 3) readonly buffer SrcVal { uint d_SrcVal[]; };
layout(std140, binding = 4) uniform ArrayLength { uint arrayLength; };
layout(std140, binding = 5) uniform Size { uint size; };
layout(std140, binding = 6) uniform Stride { uint stride; };
void main() {
    uint i = gl_GlobalInvocationID.x;
    uint c = i & (arrayLength / 2u - 1u);
    bool ascending = (c & (size / 2u)) == 0u;
    uint a = pairStart(i, stride), b = a + stride;
    uint ka = d_SrcKey[a], kb = d_SrcKey[b];
    uint va = d_SrcVal[a], vb = d_SrcVal[b];
    bool swap = afterU(ka, va, kb, vb);
    if (ascending ? swap : !swap) {
        d_DstKey[a] = kb; d_DstVal[a] = vb; d_DstKey[b] = ka; d_DstVal[b] = va;
    } else {
        d_DstKey[a] = ka; d_DstVal[a] = va; d_DstKey[b] = kb; d_DstVal[b] = vb;
    }
}
#pragma function bitonicMergeSharedU32 kernel
layout(std430, binding = 0) buffer DstKey { uint d_DstKey[]; };
layout(std430, binding = 1) buffer DstVal { uint d_DstVal[]; };
layout(std430, binding = 2) readonly buffer SrcKey { uint d_SrcKey[]; };
layout(std430, binding = 3) readonly buffer SrcVal { uint d_SrcVal[]; };
layout(std140, binding = 4) uniform ArrayLength { uint arrayLength; };
layout(std140, binding = 5) uniform Size { uint size; };
shared uint sKey[1024];
shared uint sVal[1024];
// One step at distance d inside the threadgroup's run.
void sharedStep(uint t, uint d, bool ascending) {
    uint a = pairStart(t, d), b = a + d;
    bool swap = afterU(sKey[a], sVal[a], sKey[b], sVal[b]);
    if (ascending ? swap : !swap) {
        uint k = sKey[a]; sKey[a] = sKey[b]; sKey[b] = k;
        uint v = sVal[a]; sVal[a] = sVal[b]; sVal[b] = v;
    }
}
void sync() { memoryBarrierShared(); barrier(); }
void main() {
    uint t = gl_LocalInvocationID.x;
    uint base = gl_WorkGroupID.x * 1024u;
    for (uint h = 0u; h < 1024u; h += 512u) {
        sKey[t + h] = d_SrcKey[base + t + h];
        sVal[t + h] = d_SrcVal[base + t + h];
    }
    uint c = gl_GlobalInvocationID.x & (arrayLength / 2u - 1u);
    bool ascending = (c & (size / 2u)) == 0u;
    for (uint d = 512u; d > 0u; d >>= 1) {
        sync();
        sharedStep(t, d, ascending);
    }
    sync();
    d_DstKey[base + t] = sKey[t];
    d_DstVal[base + t] = sVal[t];
    d_DstKey[base + t + 512u] = sKey[t + 512u];
    d_DstVal[base + t + 512u] = sVal[t + 512u];
}
#pragma function reverse32 kernel
layout(std430, binding = 0) buffer Buf { uint buf[]; };
layout(std140, binding = 1) uniform Count { uint count; };
void main() {
    uint i = gl_WorkGroupID.x;
    uint j = count - 1u - i;
    uint w = buf[i];
    buf[i] = buf[j];
    buf[j] = w;
}
#pragma function convertYuvToRgb kernel
// T[0..3] multiply Y, U, V and 1 (the offsets are in T[3]).
layout(std140, binding = 0) uniform Transform { vec4 T[4]; };
layout(binding = 0) uniform highp sampler2D yTex;
layout(binding = 1) uniform highp sampler2D uvTex;
layout(rgba8, binding = 2) writeonly uniform highp image2D rgbaTex;
void main() {
    ivec2 size = imageSize(rgbaTex);
    ivec2 p = ivec2(gl_GlobalInvocationID.xy);
    vec2 at = (vec2(p) + 0.5) / vec2(size);
    vec4 v = clamp(vec4(texture(yTex, at).r, texture(uvTex, at).rg, 1.0), 0.0, 1.0);
    imageStore(rgbaTex, p, T[0] * v.x + T[1] * v.y + T[2] * v.z + T[3]);
}
#pragma function blitVertex vertex
// One (x, y, u, v) per vertex.
layout(std430, binding = 0) readonly buffer Outputs { vec4 outputs[]; };
out vec2 texCoord;
void main() {
    vec4 o = outputs[gl_VertexID];
    texCoord = o.zw;
    gl_Position = vec4(o.xy, 0.0, 1.0);
}
#pragma function blitFragment fragment
layout(binding = 0) uniform highp sampler2D tex;
in vec2 texCoord;
out vec4 color;
void main() { color = texture(tex, texCoord); }
#pragma function convertTriangleFanU16IndexVertex vertex
// Vertex k writes triangle k of the fan: source indices 0, k + 1, k + 2.
// 16-bit indices are read two to a word.
layout(std430, binding = 0) buffer Dst { uint dst[]; };
layout(std430, binding = 1) readonly buffer Src { uint src[]; };
uint index16(uint n) { return (src[n >> 1] >> ((n & 1u) * 16u)) & 0xFFFFu; }
void main() {
    uint k = uint(gl_VertexID);
    dst[3u * k] = index16(0u);
    dst[3u * k + 1u] = index16(k + 1u);
    dst[3u * k + 2u] = index16(k + 2u);
    gl_Position = vec4(0.0);
    gl_PointSize = 1.0;
}
#pragma function convertTriangleFanU32IndexVertex vertex
layout(std430, binding = 0) buffer Dst { uint dst[]; };
layout(std430, binding = 1) readonly buffer Src { uint src[]; };
void main() {
    uint k = uint(gl_VertexID);
    dst[3u * k] = src[0];
    dst[3u * k + 1u] = src[k + 1u];
    dst[3u * k + 2u] = src[k + 2u];
    gl_Position = vec4(0.0);
    gl_PointSize = 1.0;
}
