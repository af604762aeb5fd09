#include "effect/Features/FaceMakeupV2/filter/MakeupLipSupport.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "effect/Features/FaceMakeupV2/param/FaceExtraInfo.h"
#include "foundation/log/VQELog.h"
#include "render_core/core/RenderEngine.h"
#include "render_core/core/RenderState.h"
#include "render_core/core/ShaderUniform.h"
#include "render_core/core/Texture.h"
#include "render_core/core/TextureManager.h"
#include "render_core/core/TextureState.h"

namespace VQE {
namespace MakeupV2 {

// The table is a 16-level colour cube: blue picks a tile (two neighbouring
// tiles, mixed by the fraction), red and green address the texel centres of
// the 16 x 16 tile.
const char* const kLipMaskHead =
    "precision highp float;\n"
    "varying vec2 texCoord;\n"
    "varying vec2 sucaiTexCoord;\n"
    "varying float varOpacity;\n"
    "uniform sampler2D inputImageTexture;\n"
    "uniform sampler2D maskImageTexture;\n"
    "uniform float intensity;\n";

const char* const kAddLipColorGlsl =
    "uniform sampler2D lutImageTexture;\n"
    "vec4 addLipColor(vec4 colour) {\n"
    "    float b = colour.b * 15.0;\n"
    "    vec2 tile1, tile2;\n"
    "    tile1.y = clamp(floor(floor(b) * 0.25), 0.0, 4.0);\n"
    "    tile1.x = clamp(floor(b) - tile1.y * 4.0, 0.0, 4.0);\n"
    "    tile2.y = clamp(floor(ceil(b) * 0.25), 0.0, 4.0);\n"
    "    tile2.x = clamp(ceil(b) - tile2.y * 4.0, 0.0, 4.0);\n"
    "    vec2 inTile = 0.0078125 + 0.234375 * colour.rg;\n"
    "    vec4 c1 = texture2D(lutImageTexture, tile1 * 0.25 + inTile);\n"
    "    vec4 c2 = texture2D(lutImageTexture, tile2 * 0.25 + inTile);\n"
    "    return mix(c1, c2, fract(b));\n"
    "}\n";

const uint8_t* usableMouthMask(const face_extra_info* extra, int& side) {
    side = 0;
    if (!extra || !extra->mouth_mask || extra->has_mouth_mask <= 0) return nullptr;
    const int s = extra->mouth_mask_width;
    if (s <= 0 || s > kMaxMouthMaskSide || extra->mouth_mask_height != s) return nullptr;
    side = s;
    return extra->mouth_mask;
}

namespace {
template <typename T>
void setValue(VRC::RenderState& state, const char* name, const T& value) {
    if (VRC::ShaderUniform* u = state.getShaderUniform(name)) {
        u->setData(value);
        return;
    }
    state.addUniform(VRC::ShaderUniform::create(name, value));
}
}  // namespace

void setUniform(VRC::RenderState& state, const char* name, float value) { setValue(state, name, value); }
void setUniform(VRC::RenderState& state, const char* name, int value) { setValue(state, name, value); }
void setUniform(VRC::RenderState& state, const char* name, bool value) { setValue(state, name, value); }
void setUniform(VRC::RenderState& state, const char* name, const VRC::Vec4& value) { setValue(state, name, value); }
void setUniform(VRC::RenderState& state, const char* name, const VRC::Mat4& value) { setValue(state, name, value); }

void bindSampler(VRC::RenderState& state, const char* name, VRC::Texture* texture) {
    if (VRC::TextureState* binding = state.getTextureState(name)) {
        binding->setTexture(texture);
        return;
    }
    state.addUniform(VRC::TextureState::create(texture, name));
}

VRC::Texture* boundTexture(const VRC::RenderState& state, const std::string& name) {
    VRC::TextureState* binding = const_cast<VRC::RenderState&>(state).getTextureState(name);
    return binding ? binding->getTexture() : nullptr;
}

VRC::SharePtr<VRC::Texture> loadImage(VRC::RenderEngine* engine, const std::string& root, const std::string& path,
                                      int hdrTransType) {
    VRC::TextureManager* textures = engine ? engine->getTextureManager() : nullptr;
    if (!textures) return nullptr;
    VRC::SharePtr<VRC::Texture> t(textures->createTexture2DByPackageFile(root, path, hdrTransType));
    if (!t) VQE_LOG(4, "makeup lips: image %s could not be loaded", path.c_str());
    return t;
}

bool uploadMask(VRC::RenderEngine* engine, VRC::SharePtr<VRC::Texture>& texture, const uint8_t* bytes, int width,
                int height) {
    VRC::TextureManager* textures = engine ? engine->getTextureManager() : nullptr;
    if (!textures || !bytes || width <= 0 || height <= 0) return false;
    const auto w = static_cast<unsigned>(width), h = static_cast<unsigned>(height);
    if (texture) return texture->initWithData(bytes, VRC::PF_L8, w, h, false, 0);
    texture = textures->createTexture("LipColorAlphaTextureId", VRC::TT_2D, w, h, 0, VRC::PF_L8, bytes, false);
    return static_cast<bool>(texture);
}

VRC::Mat4 maskWindowMatrix(const double warp[6], float ax, float ay, float s, float wx, float wy, float ww,
                           float wh) {
    const double a = warp[0], b = warp[1], c = warp[2], d = warp[3], e = warp[4], f = warp[5];
    VRC::Mat4 m;
    m.set(static_cast<float>(s * ax * a / ww), static_cast<float>(s * ax * b / ww), 0.f,
          static_cast<float>((s * c - wx) / ww), static_cast<float>(s * ay * d / wh),
          static_cast<float>(s * ay * e / wh), 0.f, static_cast<float>((s * f - wy) / wh), 0.f, 0.f, 1.f, 0.f, 0.f,
          0.f, 0.f, 1.f);
    return m;
}

namespace {
// Bilinear sample of the table at normalised (u, v), edges clamped.
VRC::Vec4 sample(const uint8_t* table, float u, float v) {
    const float x = u * 64.f - 0.5f, y = v * 64.f - 0.5f;
    const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
    const float fx = x - static_cast<float>(x0), fy = y - static_cast<float>(y0);
    float out[4] = {0, 0, 0, 0};
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 2; ++i) {
            const int xi = std::clamp(x0 + i, 0, 63), yi = std::clamp(y0 + j, 0, 63);
            const float w = (i ? fx : 1.f - fx) * (j ? fy : 1.f - fy);
            const uint8_t* p = table + (static_cast<size_t>(yi) * 64 + static_cast<size_t>(xi)) * 4;
            for (int k = 0; k < 4; ++k) out[k] += w * static_cast<float>(p[k]) / 255.f;
        }
    return VRC::Vec4(out[0], out[1], out[2], out[3]);
}
}  // namespace

VRC::Vec4 addLipColor(const uint8_t* table, const VRC::Vec4& colour) {
    const float b = colour.z * 15.f;
    const auto tile = [](float level, float& col, float& row) {
        row = std::clamp(std::floor(level * 0.25f), 0.f, 4.f);
        col = std::clamp(level - row * 4.f, 0.f, 4.f);
    };
    float c1, r1, c2, r2;
    tile(std::floor(b), c1, r1);
    tile(std::ceil(b), c2, r2);
    const float u = 0.0078125f + 0.234375f * colour.x, v = 0.0078125f + 0.234375f * colour.y;
    const VRC::Vec4 s1 = sample(table, c1 * 0.25f + u, r1 * 0.25f + v);
    const VRC::Vec4 s2 = sample(table, c2 * 0.25f + u, r2 * 0.25f + v);
    const float t = b - std::floor(b);
    return VRC::Vec4(s1.x + (s2.x - s1.x) * t, s1.y + (s2.y - s1.y) * t, s1.z + (s2.z - s1.z) * t,
                     s1.w + (s2.w - s1.w) * t);
}

}  // namespace MakeupV2
}  // namespace VQE
