#pragma once
// GLSL ES shader pairs that compose a sticker over the frame with one of the
// blend modes known from image editors.
//
// Every pair shares one interface: attributes attPosition (vec3, clip space)
// and attUV (vec2); varyings "jkbebv" (sticker coordinate, homogeneous vec3,
// divided per fragment) and "advebv"
// (background coordinate, the screen position in texture space); uniforms
// "inputImageTexture1" (background), "inputImageTexture2" (sticker,
// premultiplied), "bgResolution" (vec2, declared for callers that set it),
// "alphaFactor" (float, scales the sticker sample), "perspectiveMat" (mat3,
// perspective vertex shader only) and "gamut" (int, HLG-aware variants only).
//
// Modes 1..26 blend the unpremultiplied sticker colour with the background
// and output the background mixed with that result by the sticker's coverage,
// opaque.  Mode 0 (and any unknown value) outputs the scaled sticker sample and
// leaves composition to the drawing filter's blend state.  A mode plus
// EFFECT_BLEND_TRANSPARENT_OFFSET keeps fully transparent sticker pixels
// transparent.  The sources are static and never freed.

#include <cstdint>

enum EffectBlendMode : int32_t {
    EFFECT_BLEND_NORMAL = 0,
    EFFECT_BLEND_ADD = 1,
    EFFECT_BLEND_AVERAGE = 2,
    EFFECT_BLEND_COLOR_BURN = 3,
    EFFECT_BLEND_COLOR_DODGE = 4,
    EFFECT_BLEND_DARKEN = 5,
    EFFECT_BLEND_DIFFERENCE = 6,
    EFFECT_BLEND_EXCLUSION = 7,
    EFFECT_BLEND_GLOW = 8,
    EFFECT_BLEND_HARD_LIGHT = 9,
    EFFECT_BLEND_HARD_MIX = 10,
    EFFECT_BLEND_LIGHTEN = 11,
    EFFECT_BLEND_LINEAR_BURN = 12,
    EFFECT_BLEND_LINEAR_DODGE = 13,
    EFFECT_BLEND_LINEAR_LIGHT = 14,
    EFFECT_BLEND_MULTIPLY = 15,
    EFFECT_BLEND_NEGATION = 16,
    EFFECT_BLEND_OVERLAY = 17,
    EFFECT_BLEND_PHOENIX = 18,
    EFFECT_BLEND_PIN_LIGHT = 19,
    EFFECT_BLEND_REFLECT = 20,
    EFFECT_BLEND_SCREEN = 21,
    EFFECT_BLEND_SOFT_LIGHT = 22,
    EFFECT_BLEND_SUBTRACT = 23,
    EFFECT_BLEND_VIVID_LIGHT = 24,
    EFFECT_BLEND_SNOW_COLOR = 25,
    EFFECT_BLEND_SNOW_HUE = 26,
    EFFECT_BLEND_MODE_COUNT = 27,
    // Added to a mode: fully transparent sticker pixels stay transparent.
    EFFECT_BLEND_TRANSPARENT_OFFSET = 1000,
};

enum StretchType : int32_t {
    STRETCH_TYPE_PLAIN = 0,
    // The sticker coordinate comes from the vertex position through perspectiveMat.
    STRETCH_TYPE_PERSPECTIVE = 1,
};

// Value of the "gamut" uniform that makes the HLG-aware variants (transparent
// add, linear dodge and screen) blend in linear light.
constexpr int32_t EFFECT_BLEND_GAMUT_HLG = 3;

// The GLSL function name of a mode ("blendNormal" .. "blendSnowHue"); the
// transparent variants answer the name of their mode; "blendNormal" for
// unknown values.
const char* getBlendFunctionName(int32_t mode);

// The vertex shader; only the stretch type matters.
const char* getVertexShaderWithMode(EffectBlendMode mode, StretchType stretch);
// The fragment shader of a mode or transparent variant (medium precision).
const char* getFragmentShaderWithMode(EffectBlendMode mode);
