#include "effect/Features/Snow/SnowFilter.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "effect/Features/Snow/SnowParser.h"
#include "effect/effect_framework/protocol/PassThroughShader.h"
#include "foundation/log/VQELog.h"
#include "render_core/core/CBundle.h"
#include "render_core/core/Command.h"
#include "render_core/core/Mat4.h"
#include "render_core/core/Program.h"
#include "render_core/core/ProgramManager.h"
#include "render_core/core/RenderDevice.h"
#include "render_core/core/RenderEngine.h"
#include "render_core/core/RenderObject.h"
#include "render_core/core/RenderPipeline.h"
#include "render_core/core/RenderState.h"
#include "render_core/core/RenderTarget.h"
#include "render_core/core/ShaderUniform.h"
#include "render_core/core/Texture.h"
#include "render_core/core/TextureManager.h"
#include "render_core/core/TextureState.h"

namespace VQE {

namespace {

// Flakes: the quad's corner in 0..1 maps to clip space; z carries how far the
// flake has melted.  The image is premultiplied, so fading scales all four channels.
const char* const kFlakeVertexShader = R"(precision highp float;
attribute vec3 attPosition;
attribute vec2 attUV;
uniform mat4 uMVPMatrix;
varying vec2 borderTexCoord;
varying float meltAlpha;
void main() {
    gl_Position = vec4(attPosition.xy * 2.0 - 1.0, 0.0, 1.0);
    meltAlpha = attPosition.z;
    borderTexCoord = attUV;
}
)";
const char* const kFlakeFragmentShader = R"(precision highp float;
varying vec2 borderTexCoord;
varying float meltAlpha;
uniform sampler2D snowImageTexture;
void main() { gl_FragColor = texture2D(snowImageTexture, borderTexCoord) * (1.0 - meltAlpha); }
)";

// Luminance with the classic weights.
const char* const kLumaFragmentShader = R"(precision highp float;
varying vec2 textureCoordinate;
uniform sampler2D inputImageTexture;
uniform float horStep;
uniform float verStep;
void main() {
    vec3 c = texture2D(inputImageTexture, textureCoordinate).rgb;
    float l = 0.3 * c.r + 0.59 * c.g + 0.11 * c.b;
    gl_FragColor = vec4(l, l, l, 1.0);
}
)";
// The vertical (a) and horizontal (b) gradients of the luminance over the
// eight neighbours, biased to 0.5; blue holds the squared magnitude.
const char* const kEdgeFragmentShader = R"(precision highp float;
varying vec2 textureCoordinate;
uniform sampler2D inputImageTexture;
uniform float horStep;
uniform float verStep;
float at(float dx, float dy) { return texture2D(inputImageTexture, textureCoordinate + vec2(dx, dy)).r; }
void main() {
    float c1 = at(-horStep, verStep), c2 = at(0.0, verStep), c3 = at(horStep, verStep);
    float c4 = at(-horStep, 0.0), c5 = at(horStep, 0.0);
    float c6 = at(-horStep, -verStep), c7 = at(0.0, -verStep), c8 = at(horStep, -verStep);
    float a = (-c1 - c2 - c3 + c6 + c7 + c8) / 6.0;
    float b = (c1 + c4 + c6 - c3 - c5 - c8) / 6.0;
    gl_FragColor = vec4(a + 0.5, b + 0.5, a * a + b * b, 1.0);
}
)";

bool isVertical(int o) { return o == 0 || o == 2; }

VRC::RenderObject* fullFrameQuad() {
    VRC::RenderObject* quad = VRC::RenderObject::create(VQEImageProcessFilter::vertexList(), {},
                                                        VQEImageProcessFilter::uvList(), {}, {});
    if (quad) quad->setBeginMode(VRC::BM_TRIANGLE_STRIP);
    return quad;
}

}  // namespace

SnowFilter::SnowFilter() {
    m_className = "SnowFilter";
    // One generator per filter, seeded once: flakes spawned in the same
    // microsecond still differ.
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    seed(static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::microseconds>(now).count()) % 2147483647u);
}

SnowFilter::~SnowFilter() {
    m_edge.clear();
    // The two passes' targets are unnamed; the engine's entry for them goes too.
    if (m_renderEngine && m_lumaPass) m_renderEngine->removeRenderTarget("");
}

double SnowFilter::nowMs() const {
    using namespace std::chrono;
    return static_cast<double>(duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
}

void SnowFilter::setUpSimulation(int outputWidth, int outputHeight) {
    if (const auto* record = dynamic_cast<const vqe_filter_snow_st*>(getParam())) {
        m_velocityX = record->velocityX;
        m_velocityRX = record->velocityRX;
        m_velocityY = record->velocityY;
        m_mass = record->mass;
        m_melt = record->melt;
    }
    m_width = outputWidth;
    m_height = outputHeight;
    m_edgeWidth = outputWidth / 4;
    m_edgeHeight = outputHeight / 4;
    m_carry = 0.f;
    m_accumulation = true;
    m_lastUpdateMs = nowMs();
}

void SnowFilter::initialize() {
    setUpSimulation(static_cast<int>(m_viewport.m_width), static_cast<int>(m_viewport.m_height));
    m_glReady = initializeGl();
    m_initialized = m_glReady;
}

bool SnowFilter::initializeGl() {
    if (!m_renderEngine || !m_renderEngine->getProgramManager() || !m_renderEngine->getTextureManager()) return false;
    VRC::ProgramManager* programs = m_renderEngine->getProgramManager();
    VRC::TextureManager* textures = m_renderEngine->getTextureManager();
    VRC::SharePtr<VRC::Program> flake =
        programs->getOrCreateProgram(m_className + "snowFlake", kFlakeVertexShader, kFlakeFragmentShader);
    VRC::SharePtr<VRC::Program> luma =
        programs->getOrCreateProgram(m_className + "downloadTex", kPassThroughVertexShader, kLumaFragmentShader);
    VRC::SharePtr<VRC::Program> edge =
        programs->getOrCreateProgram(m_className + "getEdgeTex", kPassThroughVertexShader, kEdgeFragmentShader);
    if (!flake || !luma || !edge) {
        VQE_LOGE("SnowFilter: programs could not be made");
        return false;
    }
    const auto* record = dynamic_cast<const vqe_filter_snow_st*>(getParam());
    if (record && !record->snowImage.empty())
        m_snowImage = VRC::SharePtr<VRC::Texture>(textures->createTexture2DByFile(record->snowImage));
    if (!m_snowImage) VQE_LOGE("SnowFilter: no flake image %s", record ? record->snowImage.c_str() : "");

    VRC::Mat4 projection = VRC::Mat4::IDENTITY;
    if (m_width > 0 && m_height > 0) {
        projection.m[0] = 2.f / static_cast<float>(m_width);
        projection.m[5] = 2.f / static_cast<float>(m_height);
        projection.m[12] = -1.f;
        projection.m[13] = -1.f;
    }
    m_flakeState = new VRC::RenderState("");
    m_flakeState->m_program = flake;
    m_flakeState->addUniform(VRC::ShaderUniform::create("uMVPMatrix", projection));
    m_flakeState->addUniform(VRC::TextureState::create(m_snowImage.get(), "snowImageTexture"));
    m_flakeState->m_graphicsState.setBlendSeparate(VRC::BF_ONE, VRC::BF_ONE_MINUS_SRC_ALPHA, VRC::BF_ONE,
                                                   VRC::BF_ONE_MINUS_SRC_ALPHA);

    if (m_edgeWidth <= 0 || m_edgeHeight <= 0) return true;  // no edge map for outputs under 4 pixels
    const unsigned p = static_cast<unsigned>(m_edgeWidth), q = static_cast<unsigned>(m_edgeHeight);
    m_lumaTexture = VRC::SharePtr<VRC::Texture>(textures->createTexture("", VRC::TT_2D, p, q, 0, VRC::PF_RGBA8, nullptr, false));
    m_edgeTexture = VRC::SharePtr<VRC::Texture>(textures->createTexture("", VRC::TT_2D, p, q, 0, VRC::PF_RGBA8, nullptr, false));
    if (!m_lumaTexture || !m_edgeTexture) return false;
    VRC::SharePtr<VRC::RenderObject> quad(fullFrameQuad());
    auto pass = [&](const VRC::SharePtr<VRC::Program>& program, VRC::Texture* source, VRC::Texture* target,
                    float hor, float ver, VRC::SharePtr<VRC::RenderState>* keepState) {
        VRC::SharePtr<VRC::RenderTarget> rt =
            m_renderEngine->createTextureTarget("", target, true, VRC::Color(0.f, 0.f, 0.f, 0.f));
        if (!rt || !quad) return VRC::SharePtr<VRC::RenderCommand>();
        VRC::SharePtr<VRC::RenderPipelineSingleAtt> pipeline(new VRC::RenderPipelineSingleAtt(""));
        pipeline->m_colorTarget = rt;
        pipeline->m_viewport = VRC::Viewport(0, 0, p, q);
        VRC::SharePtr<VRC::RenderState> state(new VRC::RenderState(""));
        state->m_program = program;
        state->addUniform(VRC::TextureState::create(source, "inputImageTexture"));
        state->addUniform(VRC::ShaderUniform::create("horStep", hor));
        state->addUniform(VRC::ShaderUniform::create("verStep", ver));
        if (keepState) *keepState = state;
        return VRC::SharePtr<VRC::RenderCommand>(new VRC::RenderCommand(state.get(), quad.get(), pipeline.get()));
    };
    m_lumaPass = pass(luma, m_inputTexture.get(), m_lumaTexture.get(), 1.f / static_cast<float>(m_width),
                      1.f / static_cast<float>(m_height), &m_lumaState);
    m_edgePass = pass(edge, m_lumaTexture.get(), m_edgeTexture.get(), 1.f / static_cast<float>(p),
                      1.f / static_cast<float>(q), nullptr);
    m_lastUpdateMs = nowMs();
    return m_lumaPass && m_edgePass;
}

bool SnowFilter::readBackEdges() {
    if (!m_lumaPass || !m_edgePass || !m_renderEngine || !m_renderEngine->getRenderDevice()) return false;
    if (VRC::TextureState* input = m_lumaState->getTextureState("inputImageTexture"))
        input->setTexture(m_inputTexture.get());
    m_renderEngine->pushCommand(m_lumaPass.get(), VRC::RenderCommandQueue::RT_OPAQUE);
    m_renderEngine->pushCommand(m_edgePass.get(), VRC::RenderCommandQueue::RT_OPAQUE);
    m_renderEngine->render();
    const size_t size = static_cast<size_t>(m_edgeWidth) * static_cast<size_t>(m_edgeHeight) * 4;
    if (m_edge.size() != size) m_edge.assign(size, 0);
    m_renderEngine->getRenderDevice()->readPixels(
        VRC::Viewport(0, 0, static_cast<unsigned>(m_edgeWidth), static_cast<unsigned>(m_edgeHeight)), VRC::PF_RGBA8,
        m_edge.data(), m_edgeTexture.get());
    return true;
}

// ---------------------------------------------------------------- simulation

SnowFlake_st SnowFilter::createSnowFlake(int o) {
    std::normal_distribution<float> normal(0.8f, 0.4f);
    std::uniform_real_distribution<float> uniform(0.f, 1.f);
    const float w = static_cast<float>(std::max(m_width, 1)), h = static_cast<float>(std::max(m_height, 1));
    SnowFlake_st f;
    do {
        f.scale = normal(m_random);
    } while (!(f.scale > 0.3f && f.scale < 1.3f));
    f.width = kBaseWidth * f.scale / w;
    f.height = kBaseHeight * f.scale / h;
    const float u = uniform(m_random);
    switch (o) {
        case 0: f.x = u, f.y = -10.f / h - 2.f * f.height; break;
        case 2: f.x = u, f.y = 1.f + 10.f / h + 2.f * f.height; break;
        case 1: f.x = -10.f / w - 2.f * f.width, f.y = u; break;
        default: f.x = 1.f + 10.f / w + 2.f * f.width, f.y = u; break;
    }
    const float sideways = m_velocityX + (2.f * uniform(m_random) - 1.f) * m_velocityRX;
    if (isVertical(o))
        f.vx = sideways / w;
    else
        f.vy = sideways / h;
    f.life = m_melt;
    return f;
}

int SnowFilter::getEdgeValue(int x, int y, int o) const {
    if (m_edge.empty()) return 0;
    x = std::clamp(x, 0, m_edgeWidth - 1);
    y = std::clamp(y, 0, m_edgeHeight - 1);
    const uint8_t* px = &m_edge[(static_cast<size_t>(y) * m_edgeWidth + x) * 4];
    const int r = static_cast<int>((px[0] - 127.5f) * 6.f), g = static_cast<int>((px[1] - 127.5f) * 6.f);
    switch (o) {
        case 0: return r;
        case 1: return g;
        case 2: return -r;
        default: return -g;
    }
}

void SnowFilter::setEdgeValue(int x, int y, int o, int amount) {
    if (m_edge.empty()) return;
    x = std::clamp(x, 0, m_edgeWidth - 1);
    y = std::clamp(y, 0, m_edgeHeight - 1);
    uint8_t* px = &m_edge[(static_cast<size_t>(y) * m_edgeWidth + x) * 4];
    uint8_t& channel = (o == 0 || o == 2) ? px[0] : px[1];
    const int value = channel + (o < 2 ? amount : -amount);
    channel = static_cast<uint8_t>(std::clamp(value, 0, 255));
}

void SnowFilter::additionEdge(int x, int y, float scale, int o) {
    const int amount = static_cast<int>(scale * 102.f / 6.f);
    static const int plus[5][2] = {{0, 0}, {1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    static const int ring[8][2] = {{1, 1}, {1, -1}, {-1, 1}, {-1, -1}, {2, 0}, {-2, 0}, {0, 2}, {0, -2}};
    for (const auto& c : plus) setEdgeValue(x + c[0], y + c[1], o, amount);
    // Large flakes cover the 13 cells of the 0.9 tier as well.
    if (scale >= 0.9f)
        for (const auto& c : ring) setEdgeValue(x + c[0], y + c[1], o, amount);
}

bool SnowFilter::onEdge(const SnowFlake_st& f, int o) {
    if (m_edge.empty()) return false;
    const int cx = static_cast<int>((f.x + f.width / 2.f) * m_edgeWidth);
    const int cy = static_cast<int>((f.y + f.height / 2.f) * m_edgeHeight);
    const int dx = std::min(static_cast<int>(f.width * m_edgeWidth / 6.f), 1);
    const int dy = std::min(static_cast<int>(f.height * m_edgeHeight / 6.f), 1);
    int sum = getEdgeValue(cx, cy, o);
    int behindX = cx, behindY = cy;
    switch (o) {
        case 0:
            sum += getEdgeValue(cx + dx, cy, o) + getEdgeValue(cx - dx, cy, o) + getEdgeValue(cx, cy + dy, o);
            behindY = cy - dy;
            break;
        case 1:
            sum += getEdgeValue(cx, cy + dy, o) + getEdgeValue(cx, cy - dy, o) + getEdgeValue(cx + dx, cy, o);
            behindX = cx - dx;
            break;
        case 2:
            sum += getEdgeValue(cx + dx, cy, o) + getEdgeValue(cx - dx, cy, o) + getEdgeValue(cx, cy - dy, o);
            behindY = cy + dy;
            break;
        default:
            sum += getEdgeValue(cx, cy + dy, o) + getEdgeValue(cx, cy - dy, o) + getEdgeValue(cx - dx, cy, o);
            behindX = cx + dx;
            break;
    }
    if (sum < kLandingSum) return false;
    if (m_accumulation) additionEdge(behindX, behindY, f.scale, o);
    return true;
}

void SnowFilter::step(float dt, int o) {
    const bool vertical = isVertical(o);
    const float w = static_cast<float>(std::max(m_width, 1)), h = static_cast<float>(std::max(m_height, 1));
    m_sorted.clear();
    for (auto it = m_flakes.begin(); it != m_flakes.end();) {
        it->life -= dt;
        const bool gone = (o == 0 && it->y > 1.f) || (o == 1 && it->x > 1.f) || (o == 2 && it->y < -it->height) ||
                          (o == 3 && it->x < -it->width);
        if (it->life <= 0.f || gone) {
            it = m_flakes.erase(it);
        } else {
            m_sorted.push_back(&*it);
            ++it;
        }
    }
    const float spawnEdge = vertical ? w : h;
    m_carry += m_mass * spawnEdge / 100.f * dt;
    const float whole = std::floor(m_carry);
    m_carry -= whole;
    for (int i = 0; i < static_cast<int>(whole) && m_flakes.size() < static_cast<size_t>(kMaxFlakes); ++i) {
        m_flakes.push_back(createSnowFlake(o));
        m_sorted.push_back(&m_flakes.back());
    }
    if (m_accumulation) {
        std::stable_sort(m_sorted.begin(), m_sorted.end(), [o](const SnowFlake_st* a, const SnowFlake_st* b) {
            switch (o) {
                case 0: return a->y > b->y;
                case 2: return a->y < b->y;
                case 1: return a->x > b->x;
                default: return a->x < b->x;
            }
        });
    }
    m_positions.clear();
    m_uvs.clear();
    m_positions.reserve(m_sorted.size() * 6);
    m_uvs.reserve(m_sorted.size() * 6);
    const float across = vertical ? h : w;
    for (SnowFlake_st* f : m_sorted) {
        if (onEdge(*f, o)) {
            f->vx = f->vy = 0.f;
        } else {
            float& fall = vertical ? f->vy : f->vx;
            const float sign = (o == 0 || o == 1) ? 1.f : -1.f;
            fall += sign * kGravity * dt;
            const float terminal = std::fabs(f->scale * m_velocityY / across);
            if (std::fabs(fall) > terminal) fall = std::copysign(terminal, fall);
            f->x += f->vx * dt;
            f->y += f->vy * dt;
            float& side = vertical ? f->x : f->y;
            const float extent = vertical ? f->width : f->height;
            if (side > 1.f) side -= extent + 1.f;
            if (side + extent < 0.f) side += extent + 1.f;
        }
        const float m = f->life < 1.f ? 1.f - f->life : 0.f;
        const float x0 = f->x, y0 = f->y, x1 = f->x + f->width, y1 = f->y + f->height;
        m_positions.insert(m_positions.end(), {VRC::Vec3(x0, y0, m), VRC::Vec3(x0, y1, m), VRC::Vec3(x1, y0, m),
                                               VRC::Vec3(x0, y1, m), VRC::Vec3(x1, y1, m), VRC::Vec3(x1, y0, m)});
        m_uvs.insert(m_uvs.end(), {VRC::Vec2(0.f, 0.f), VRC::Vec2(0.f, 1.f), VRC::Vec2(1.f, 0.f), VRC::Vec2(0.f, 1.f),
                                   VRC::Vec2(1.f, 1.f), VRC::Vec2(1.f, 0.f)});
    }
}

void SnowFilter::updateVertex(VRC::CBundle& bundle) {
    if (m_edgeWidth > 0 && m_edgeHeight > 0) readBackEdges();
    int o = bundle.GetInt("frameOrient");
    if (o < 0 || o > 3) o = 0;
    const double now = nowMs();
    const float dt = m_fixedStep > 0.f ? m_fixedStep : static_cast<float>((now - m_lastUpdateMs) / 1000.0);
    m_lastUpdateMs = now;
    step(std::max(dt, 0.f), o);
}

bool SnowFilter::draw(VRC::CBundle& bundle) {
    // A new output size needs an edge map of its own; the flakes stay.
    if (m_glReady && (static_cast<int>(m_viewport.m_width) != m_width ||
                      static_cast<int>(m_viewport.m_height) != m_height))
        m_glReady = false;
    if (!m_glReady) {
        initialize();
        if (!m_glReady) return false;
    }
    updateVertex(bundle);
    if (!m_positions.empty()) {
        VRC::SharePtr<VRC::RenderObject> mesh(VRC::RenderObject::create(m_positions, {}, m_uvs, {}, {}));
        if (mesh) pushRenderCommand(m_flakeState.get(), mesh.get());
    }
    renderNow();
    return true;
}

}  // namespace VQE
