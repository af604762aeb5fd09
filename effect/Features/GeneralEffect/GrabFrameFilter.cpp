#include "effect/Features/GeneralEffect/GrabFrameFilter.h"

#include <GLES3/gl3.h>

#include <algorithm>
#include <cmath>

#include "effect/Features/GeneralEffect/RCResultAlgorithm.h"
#include "effect/base/RenderCache.h"
#include "effect/effect_framework/algorithm/AlgorithmResultFace.h"
#include "effect/effect_framework/algorithm/AlgorithmResultHand.h"
#include "effect/effect_framework/algorithm/AlgorithmResultHeadSeg.h"
#include "effect/effect_framework/algorithm/AlgorithmResultMatting.h"
#include "effect/effect_framework/algorithm/AlgorithmResultPetFace.h"
#include "effect/effect_framework/algorithm/AlgorithmResultSkeleton.h"
#include "effect/effect_framework/protocol/EffectInterface.h"
#include "foundation/log/VQELog.h"
#include "render_core/core/CBundle.h"
#include "render_core/core/Command.h"
#include "render_core/core/GraphicsConfiguration.h"
#include "render_core/core/Program.h"
#include "render_core/core/ProgramManager.h"
#include "render_core/core/RenderDevice.h"
#include "render_core/core/RenderEngine.h"
#include "render_core/core/RenderObject.h"
#include "render_core/core/RenderPipeline.h"
#include "render_core/core/RenderState.h"
#include "render_core/core/RenderTarget.h"
#include "render_core/core/Texture.h"
#include "render_core/core/TextureManager.h"
#include "render_core/core/TextureState.h"

namespace VQE {

namespace {

constexpr char kCopyVertex[] = R"(attribute vec3 attPosition;
attribute vec2 attUV;
varying vec2 textureCoordinate;
void main() {
    gl_Position = vec4(attPosition, 1.0);
    textureCoordinate = attUV;
}
)";

constexpr char kCopyFragment[] = R"(precision mediump float;
varying vec2 textureCoordinate;
uniform sampler2D inputTexture;
void main() {
    gl_FragColor = texture2D(inputTexture, textureCoordinate);
}
)";

// The frame's colour with the mask's alpha.
constexpr char kMattingBlendFragment[] = R"(precision highp float;
varying vec2 textureCoordinate;
uniform sampler2D inputImageTexture;
uniform sampler2D inputImageTexture2;
void main() {
    vec4 colour = texture2D(inputImageTexture, textureCoordinate);
    gl_FragColor = vec4(colour.rgb, texture2D(inputImageTexture2, textureCoordinate).w);
}
)";

const float kQuadPositions[12] = {-1.f, -1.f, 0.f, 1.f, -1.f, 0.f, -1.f, 1.f, 0.f, 1.f, 1.f, 0.f};
const unsigned short kQuadIndices[6] = {0, 1, 2, 1, 3, 2};
const float kFullUVs[8] = {0.f, 0.f, 1.f, 0.f, 0.f, 1.f, 1.f, 1.f};

int maxTextureSize(VRC::RenderEngine* engine) {
    int size = engine && engine->getConfiguration() ? engine->getConfiguration()->m_maxTextureSize : 0;
    if (size <= 0) glGetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
    return size > 0 ? size : 4096;
}

}  // namespace

GrabFrameFilter::GrabFrameFilter() { m_className = "GrabFrameFilter"; }

GrabFrameFilter::~GrabFrameFilter() {
    RenderCache* cache = m_effectInterface ? m_effectInterface->getRenderCache() : nullptr;
    if (cache) {
        for (const auto& entry : m_ownedResults) cache->removeRenderResult(entry.first);
    }
    m_ownedResults.clear();
    releaseContourHandle();
    m_commandQueue.clear();
    m_hookQueue.clear();
}

void GrabFrameFilter::pushCommand(GFCommandBase* command) {
    if (!command) return;
    if (command->kind == GF_COMMAND_HOOK) {
        m_hookQueue.emplace_back(command);
    } else {
        m_commandQueue.emplace_back(command);
    }
}

bool GrabFrameFilter::handleUpdate(VRC::CBundle* bundle) {
    if (!LuaEventBase::handleUpdate(bundle)) return false;
    if (!m_segMaskGenReady) {
        initSegMaskInfoGenFunc();
        m_segMaskGenReady = true;
    }
    RenderCache* cache = m_effectInterface ? m_effectInterface->getRenderCache() : nullptr;
    if (cache && bundle) {
        while (!m_hookQueue.empty()) {
            VRC::SharePtr<GFCommandBase> hook = m_hookQueue.front();
            m_hookQueue.pop_front();
            grabHook(*bundle, cache, static_cast<GFCommandHook*>(hook.get()));
        }
    }
    return true;
}

void GrabFrameFilter::processNewFrame(VRC::CBundle& bundle, int32_t) {
    RenderCache* cache = m_effectInterface ? m_effectInterface->getRenderCache() : nullptr;
    if (cache && !m_cacheTargetKey.empty()) {
        if (m_resultTexture) {
            m_resultTexture->setName(m_cacheTargetKey);
            m_resultTexture->setRegion(vqe_rectf_t{0.f, 0.f, 1.f, 1.f});
            m_resultTexture->setSize(1.f, 1.f);
        } else {
            m_resultTexture = new RCResultTexture(m_cacheTargetKey, vqe_rectf_t{0.f, 0.f, 1.f, 1.f},
                                                  static_cast<float>(m_textureWidth),
                                                  static_cast<float>(m_textureHeight));
        }
        m_resultTexture->setTexture(m_inputTexture.get(), VRC::PF_RGBA8);
        cache->setRenderResult(m_cacheTargetKey, VRC::SharePtr<RCResultBase>(m_resultTexture.get()));
    }
    if (!m_segMaskGenReady) {
        initSegMaskInfoGenFunc();
        m_segMaskGenReady = true;
    }
    if (isSwitchedOn() && cache) processCommand(bundle, cache);
    notifyAllTarget(bundle);
}

void GrabFrameFilter::notifyAllTarget(VRC::CBundle& bundle) {
    VRC::Texture* input = m_inputTexture.get();
    if (input && input->getTag() == VRC::TextureManager::kPoolTag && getRTTextureFlag()) {
        // The pool lends the texture again only after its per-frame check-out,
        // which restores the tag and the count.
        input->setTag(VRC::TextureManager::kGrabFrameTag);
        if (input->occupyCount() < 1) input->setOccupyCount(1);
    }
    notifyAllTargetPure(bundle, input);
}

void GrabFrameFilter::processCommand(VRC::CBundle& bundle, RenderCache* cache) {
    while (!m_hookQueue.empty()) {
        VRC::SharePtr<GFCommandBase> hook = m_hookQueue.front();
        m_hookQueue.pop_front();
        grabHook(bundle, cache, static_cast<GFCommandHook*>(hook.get()));
    }
    while (!m_commandQueue.empty()) {
        VRC::SharePtr<GFCommandBase> command = m_commandQueue.front();
        m_commandQueue.pop_front();
        switch (command->kind) {
            case GF_COMMAND_MOVE: {
                auto* move = static_cast<GFCommandMove*>(command.get());
                VRC::SharePtr<RCResultBase> result = cache->getRenderResult(move->sourceName);
                // A missing source leaves no empty entry behind for readers to trip on.
                if (result) cache->setRenderResult(move->targetName, result);
                if (result && move->targetName != move->sourceName) {
                    VRC::SharePtr<RCResultBase> moved = cache->getRenderResult(move->targetName);
                    if (auto* texture = dynamic_cast<RCResultTexture*>(moved.get()))
                        texture->aliasRCResult(move->targetName);
                }
                m_ownedResults[move->targetName] = m_ownedResults[move->sourceName];
                break;
            }
            case GF_COMMAND_GRAB: {
                auto* grab = static_cast<GFCommandGrab*>(command.get());
                grabFrame(cache, grab->name, bundle.GetInt("display_width"), bundle.GetInt("display_height"),
                          grab->param3, grab->rect, grab->param1, grab->param2);
                break;
            }
            case GF_COMMAND_REMOVE: {
                auto* remove = static_cast<GFCommandRemove*>(command.get());
                cache->removeRenderResult(remove->name);
                m_ownedResults[remove->name] = nullptr;
                break;
            }
            case GF_COMMAND_GRAB_ALGORITHM: {
                auto* grab = static_cast<GFCommandGrabAlgorithm*>(command.get());
                grabAlgorithm(bundle, cache, grab->name, grab->algorithm, grab->param1, grab->param2);
                break;
            }
            case GF_COMMAND_HOOK:
                grabHook(bundle, cache, static_cast<GFCommandHook*>(command.get()));
                break;
            default:
                break;
        }
    }
}

void GrabFrameFilter::storeOwned(RenderCache* cache, const std::string& name, RCResultBase* result) {
    VRC::SharePtr<RCResultBase> held(result);
    cache->setRenderResult(name, held);
    m_ownedResults[name] = held;
}

bool GrabFrameFilter::drawQuad(VRC::Texture* source, VRC::Texture* destination, const std::string& programName,
                               const char* fragment, const VRC::Viewport& viewport, const float* uvs, bool strip,
                               VRC::Texture* second) {
    if (!m_renderEngine || !source || !destination) return false;
    VRC::ProgramManager* programs = m_renderEngine->getProgramManager();
    if (!programs) return false;
    VRC::SharePtr<VRC::Program> program = programs->getOrCreateProgram(programName, kCopyVertex, fragment);
    if (!program) return false;
    VRC::SharePtr<VRC::RenderTarget> target(
        m_renderEngine->createTextureTarget(m_tag + "_grab_dst", destination, true, VRC::Color(0.f, 0.f, 0.f, 0.f)));
    if (!target) return false;
    VRC::SharePtr<VRC::RenderPipelineSingleAtt> pipeline(new VRC::RenderPipelineSingleAtt(""));
    pipeline->m_colorTarget = target;
    pipeline->m_viewport = viewport;
    VRC::SharePtr<VRC::RenderState> state(new VRC::RenderState(""));
    state->m_program = program;
    if (second) {
        state->addUniform(VRC::TextureState::create(source, "inputImageTexture"));
        state->addUniform(VRC::TextureState::create(second, "inputImageTexture2"));
    } else {
        state->addUniform(VRC::TextureState::create(source, "inputTexture"));
    }
    VRC::SharePtr<VRC::RenderObject> quad(VRC::RenderObject::create(kQuadPositions, 4, 3, strip ? nullptr : kQuadIndices,
                                                                    strip ? 0 : 6, uvs, 4, nullptr, 0, nullptr, 0));
    if (!quad) return false;
    if (strip) quad->setBeginMode(VRC::BM_TRIANGLE_STRIP);
    VRC::SharePtr<VRC::RenderCommand> command(new VRC::RenderCommand(state.get(), quad.get(), pipeline.get()));
    m_renderEngine->pushCommand(command.get(), VRC::RenderCommandQueue::RT_OPAQUE);
    m_renderEngine->render();
    return true;
}

void GrabFrameFilter::grabFrame(RenderCache* cache, const std::string& name, int displayWidth, int displayHeight,
                                int pixelFormat, const vqe_rectf_t& rect, float scaleX, float scaleY) {
    if (!cache || !m_renderEngine) return;
    const float fw = static_cast<float>(displayWidth) * scaleX;
    const float fh = static_cast<float>(displayHeight) * scaleY;
    const float limit = static_cast<float>(maxTextureSize(m_renderEngine));
    // Zero or negative sizes, negative scales and sizes above the GL limit
    // cannot make a texture; nothing is grabbed.
    if (!(scaleX > 0.f) || !(scaleY > 0.f) || !(fw >= 1.f) || !(fh >= 1.f) || fw > limit || fh > limit) {
        VQE_LOGE("GrabFrameFilter: grab %s refused: %d x %d at scale %f, %f", name.c_str(), displayWidth,
                 displayHeight, scaleX, scaleY);
        return;
    }
    const unsigned w = static_cast<unsigned>(fw);
    const unsigned h = static_cast<unsigned>(fh);

    VRC::SharePtr<RCResultBase> old = cache->getRenderResult(name);
    auto* oldTexture = dynamic_cast<RCResultTexture*>(old.get());
    VRC::SharePtr<RCResultTexture> record;
    VRC::SharePtr<VRC::Texture> texture;
    if (oldTexture) texture = oldTexture->getTexturePtr();
    if (oldTexture && texture && texture->getWidth() == w && texture->getHeight() == h) {
        record = oldTexture;  // same size: the record keeps its first rectangle and scale
    } else {
        record = new RCResultTexture(name, rect, scaleX, scaleY);
        texture = m_renderEngine->getTextureManager()->createTexture(
            name, VRC::TT_2D, w, h, 0, static_cast<VRC::PixelFormat>(pixelFormat), nullptr, false);
        if (oldTexture) oldTexture->releaseTexture();
        record->setTexture(texture.get(), VRC::PF_RGBA8);
    }
    if (texture) {
        const float uvs[8] = {rect.x, rect.y, rect.width, rect.y, rect.x, rect.height, rect.width, rect.height};
        drawQuad(m_inputTexture.get(), texture.get(), BASE_DRAW_PROGRAM, kCopyFragment, VRC::Viewport(0, 0, w, h),
                 uvs, false);
    }
    storeOwned(cache, name, record.get());
}

template <class T, class... Args>
T* GrabFrameFilter::recordOf(RenderCache* cache, const std::string& name, Args&&... args) {
    VRC::SharePtr<RCResultBase> existing = cache->getRenderResult(name);
    if (auto* record = dynamic_cast<T*>(existing.get())) return record;
    return new T(name, std::forward<Args>(args)...);
}

void GrabFrameFilter::grabAlgorithm(VRC::CBundle& bundle, RenderCache* cache, const std::string& name, int algorithm,
                                    int param1, int param2) {
    if (!cache) return;
    const char* key = gfAlgorithmBundleKey(algorithm);
    if (!key) return;
    void* handle = bundle.GetHandle(key);
    RCResultBase* stored = nullptr;
    switch (algorithm) {
        case GF_ALGORITHM_FACE: {
            auto* record = recordOf<RCResultFacePoints>(cache, name, param1, param2);
            auto* face = static_cast<algorithm_result_face_st*>(handle);
            record->setData(face && face->face_info.face_count > 0 ? face : nullptr);
            stored = record;
            break;
        }
        case GF_ALGORITHM_PET_FACE: {
            auto* record = recordOf<RCResultPetFacePoints>(cache, name, param1, param2);
            record->setData(static_cast<algorithm_result_pet_face_st*>(handle));
            stored = record;
            break;
        }
        case GF_ALGORITHM_HAND: {
            auto* record = recordOf<RCResultHandPoints>(cache, name, param1, param2);
            record->freeMem();
            record->setData(static_cast<algorithm_result_hand_st*>(handle));
            stored = record;
            break;
        }
        case GF_ALGORITHM_SKELETON: {
            auto* record = recordOf<RCResultBodyPoints>(cache, name, param1, param2);
            record->setData(static_cast<algorithm_result_skeleton_st*>(handle));
            stored = record;
            break;
        }
        case GF_ALGORITHM_MATTING: {
            auto* record = recordOf<RCResultMattingBody>(cache, name, param1, param2);
            auto* matting = static_cast<algorithm_result_matting_st*>(handle);
            record->setData(matting);
            VRC::Texture* texture = matting && param1 == 1 ? renderMattingResult(*matting) : nullptr;
            record->setTexture(texture, VRC::PF_RGBA8);
            stored = record;
            break;
        }
        case GF_ALGORITHM_HEAD_SEG: {
            auto* record = recordOf<RCResultMattingHead>(cache, name, param1, param2);
            record->setData(static_cast<algorithm_result_head_seg_st*>(handle));
            stored = record;
            break;
        }
        default:
            return;
    }
    storeOwned(cache, name, stored);
}

VRC::Texture* GrabFrameFilter::renderMattingResult(const algorithm_result_matting_st& result) {
    if (!m_renderEngine || !m_inputTexture) return nullptr;
    const int mw = result.mask_width;
    const int mh = result.mask_height;
    // The mask must fit the record it comes from.
    if (mw <= 0 || mh <= 0 || static_cast<int64_t>(mw) * mh > static_cast<int64_t>(sizeof(result.mask))) return nullptr;
    VRC::TextureManager* textures = m_renderEngine->getTextureManager();
    VRC::SharePtr<VRC::Texture> mask(
        textures->createTexture("", VRC::TT_2D, static_cast<unsigned>(mw), static_cast<unsigned>(mh), 0, VRC::PF_A8,
                                result.mask, false));
    const unsigned w = m_textureWidth > 0 ? static_cast<unsigned>(m_textureWidth) : m_inputTexture->getWidth();
    const unsigned h = m_textureHeight > 0 ? static_cast<unsigned>(m_textureHeight) : m_inputTexture->getHeight();
    if (!mask || w == 0 || h == 0) return nullptr;
    VRC::SharePtr<VRC::Texture> out(
        textures->createTexture("", VRC::TT_2D, w, h, 0, VRC::PF_RGBA8, nullptr, false));
    if (!out) return nullptr;
    if (!drawQuad(m_inputTexture.get(), out.get(), m_tag + "_grab_matting_blend", kMattingBlendFragment,
                  VRC::Viewport(0, 0, w, h), kFullUVs, true, mask.get())) {
        return nullptr;
    }
    // The record takes its own reference; the caller gets it unreferenced.
    VRC::Texture* raw = out.get();
    raw->Ref();
    out = nullptr;
    raw->UnrefNoDelete();
    return raw;
}

bool GrabFrameFilter::grabHook(VRC::CBundle& bundle, RenderCache* cache, GFCommandHook* hook) {
    if (!hook) return false;
    if (hook->hookKind != GF_HOOK_SEG_MASK_INFO) return false;
    auto it = m_segMaskGenerators.find(hook->text);
    if (it == m_segMaskGenerators.end() || !m_segMaskGenReady || hook->name == hook->text) return false;
    it->second(bundle, hook->text, cache, hook->name, static_cast<int>(hook->value1));
    return true;
}

bool GrabFrameFilter::downloadInputTexData() {
    if (!m_renderEngine || !m_inputTexture) return true;
    const int w = (m_textureWidth > 0 ? m_textureWidth : static_cast<int>(m_inputTexture->getWidth())) / 4;
    const int h = (m_textureHeight > 0 ? m_textureHeight : static_cast<int>(m_inputTexture->getHeight())) / 4;
    if (w <= 0 || h <= 0) return true;
    if (w != m_downloadWidth || h != m_downloadHeight || !m_downloadTexture) {
        m_downloadWidth = w;
        m_downloadHeight = h;
        initDownloadCmd();
    }
    if (!m_downloadTexture) return true;
    drawQuad(m_inputTexture.get(), m_downloadTexture.get(), "downloadPixel_program", kCopyFragment, m_downloadViewport,
             kFullUVs, false);
    m_pixelImage.resize(static_cast<size_t>(w) * h * 4);
    m_renderEngine->getRenderDevice()->readPixels(m_downloadViewport, VRC::PF_RGBA8, m_pixelImage.data(),
                                                  m_downloadTexture.get());
    m_hasDownload = true;
    return true;
}

void GrabFrameFilter::initDownloadCmd() {
    // The pass is rebuilt from scratch for a new size, its program included.
    if (m_renderEngine->getProgramManager()) m_renderEngine->getProgramManager()->removeProgram("downloadPixel_program");
    m_downloadViewport = VRC::Viewport(0, 0, static_cast<unsigned>(m_downloadWidth),
                                       static_cast<unsigned>(m_downloadHeight));
    std::vector<unsigned char> zeros(static_cast<size_t>(m_downloadWidth) * m_downloadHeight * 4, 0);
    m_downloadTexture = m_renderEngine->getTextureManager()->createTexture(
        "downloadPixel_texture", VRC::TT_2D, static_cast<unsigned>(m_downloadWidth),
        static_cast<unsigned>(m_downloadHeight), 0, VRC::PF_RGBA8, zeros.data(), false);
}

VRC::Vec4 GrabFrameFilter::getPixelColor(int x, int y) const {
    if (!m_hasDownload || x < 0 || y < 0 || x >= m_downloadWidth || y >= m_downloadHeight) return VRC::Vec4();
    const size_t at = (static_cast<size_t>(x) + static_cast<size_t>(y) * m_downloadWidth) * 4;
    if (at + 4 > m_pixelImage.size()) return VRC::Vec4();
    return VRC::Vec4(m_pixelImage[at], m_pixelImage[at + 1], m_pixelImage[at + 2], m_pixelImage[at + 3]);
}

bool GrabFrameFilter::attachSegmentMaskRect(const uint8_t* mask, int width, int height, vqe_rectf_t& rect) {
    if (!mask || width < 1 || height < 1) return false;
    auto colHas = [&](int c) {
        for (int r = 0; r < height; ++r)
            if (mask[static_cast<size_t>(r) * width + c] > 80) return true;
        return false;
    };
    auto rowHas = [&](int r) {
        for (int c = 0; c < width; ++c)
            if (mask[static_cast<size_t>(r) * width + c] > 80) return true;
        return false;
    };
    int left = 0;
    for (int c = 0; c < width; ++c)
        if (colHas(c)) {
            left = c;
            break;
        }
    // Down to left inclusive: a mask set in one column only reports that column.
    int right = width - 1;
    for (int c = width - 1; c >= left; --c)
        if (colHas(c)) {
            right = c;
            break;
        }
    int top = 0;
    for (int r = 0; r < height; ++r)
        if (rowHas(r)) {
            top = r;
            break;
        }
    int bottom = height - 1;
    for (int r = height - 1; r >= top; --r)
        if (rowHas(r)) {
            bottom = r;
            break;
        }
    rect.x = static_cast<float>(left) / static_cast<float>(width);
    rect.y = static_cast<float>(top) / static_cast<float>(height);
    rect.width = static_cast<float>(right) / static_cast<float>(width);
    rect.height = static_cast<float>(bottom) / static_cast<float>(height);
    VQE_LOGD("hook calculate SegMaskInfo rect ( UV coord : left top right bottom): value : %f %f %f %f ", rect.x,
             rect.y, rect.width, rect.height);
    return true;
}

}  // namespace VQE
