// The uniforms of a general effect's passes: what each type creates on a
// pass's render state, what it shows every frame, and the setters scripts
// and the app use.

#include "effect/Features/GeneralEffect/GeneralEffectFilter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "effect/Features/GeneralEffect/RCResultAlgorithm.h"
#include "effect/base/Image2DManager.h"
#include "effect/base/RenderCache.h"
#include "effect/effect_framework/algorithm/AlgorithmResultFace.h"
#include "effect/effect_framework/algorithm/AlgorithmResultBuildingSeg.h"
#include "effect/effect_framework/algorithm/AlgorithmResultClothesSeg.h"
#include "effect/effect_framework/algorithm/AlgorithmResultHairColor.h"
#include "effect/effect_framework/algorithm/AlgorithmResultHand.h"
#include "effect/effect_framework/algorithm/AlgorithmResultHeadSeg.h"
#include "effect/effect_framework/algorithm/AlgorithmResultMatting.h"
#include "effect/effect_framework/algorithm/AlgorithmResultNail.h"
#include "effect/effect_framework/algorithm/AlgorithmResultPetFace.h"
#include "effect/effect_framework/algorithm/AlgorithmResultSkeleton.h"
#include "effect/effect_framework/protocol/EffectInterface.h"
#include "foundation/Files/PackagePath.h"
#include "foundation/log/VQELog.h"
#include "render_core/core/CBundle.h"
#include "render_core/core/Command.h"
#include "render_core/core/Program.h"
#include "render_core/core/ProgramManager.h"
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

constexpr char kCopyVertex[] =
    "\nattribute vec3 attPosition;\nattribute vec2 attUV;\nvarying vec2   textureCoordinate;\nvoid main(void) {\n"
    "    gl_Position = vec4(attPosition, 1.);\n    textureCoordinate = attUV;\n}\n";
constexpr char kCopyFragment[] =
    "\nprecision highp float;\nuniform sampler2D inputImageTexture1;\nvarying vec2 textureCoordinate;\n\n"
    "void main() {\n    gl_FragColor = texture2D(inputImageTexture1, textureCoordinate);\n}\n";

const float kQuadPositions[12] = {-1.f, -1.f, 0.f, 1.f, -1.f, 0.f, -1.f, 1.f, 0.f, 1.f, 1.f, 0.f};
const float kQuadUVs[8] = {0.f, 0.f, 1.f, 0.f, 0.f, 1.f, 1.f, 1.f};

// value[index] of a value record into its shader uniform, then advance.
template <class T>
void showValue(vqe_general_effect_base_st* uniform, VRC::RenderState* state, double delta) {
    auto* record = dynamic_cast<vqe_general_effect_value_st<T>*>(uniform);
    if (!record || !record->valid || record->data.empty()) return;
    auto* shader = dynamic_cast<VRC::ShaderUniform*>(state->getUniform(record->name));
    const size_t index = static_cast<size_t>(record->currentIndex);
    if (shader && index < record->data.size()) shader->setData(record->data[index]);
    record->updateCurIndex(static_cast<int>(record->data.size()), delta);
}

// The frame's array of an array uniform; advances like a single value.
template <class T>
void showArray(vqe_general_effect_base_st* uniform, VRC::RenderState* state, double delta) {
    auto* record = dynamic_cast<vqe_general_effect_array_st<T>*>(uniform);
    if (!record || !record->valid || record->data.empty()) return;
    auto* shader = dynamic_cast<VRC::ShaderUniform*>(state->getUniform(record->name));
    const size_t index = static_cast<size_t>(record->currentIndex);
    if (shader && index < record->data.size()) shader->setData(record->data[index]);
    record->updateCurIndex(static_cast<int>(record->data.size()), delta);
}

// VecN arrays: arrayCount elements of arraySize floats each.
void showVecNArray(vqe_general_effect_base_st* uniform, VRC::RenderState* state, double delta) {
    auto* record = dynamic_cast<vqe_general_effect_VecNArray_st*>(uniform);
    if (!record || !record->valid || record->data.empty() || record->arraySize <= 0 || record->arrayCount <= 0)
        return;
    auto* shader = dynamic_cast<VRC::ShaderUniform*>(state->getUniform(record->name));
    const size_t index = static_cast<size_t>(record->currentIndex);
    if (shader && index < record->data.size()) {
        std::vector<float>& values = record->data[index];
        const size_t need = static_cast<size_t>(record->arraySize) * static_cast<size_t>(record->arrayCount);
        if (values.size() >= need)
            shader->setData(values.data(), static_cast<size_t>(record->arrayCount),
                            static_cast<size_t>(record->arraySize), false);
    }
    record->updateCurIndex(static_cast<int>(record->data.size()), delta);
}

bool isInputKind(int32_t type) {
    switch (type) {
        case GENERAL_UNIFORM_FILTER_INPUT:
        case GENERAL_UNIFORM_PREVIOUS_OUTPUT:
        case GENERAL_UNIFORM_SOURCE_FRAME:
        case GENERAL_UNIFORM_INDEXED_INPUT:
        case GENERAL_UNIFORM_PASS_OUTPUT:
        case GENERAL_UNIFORM_MATTING_MASK:
        case GENERAL_UNIFORM_CLOTHES_MASK:
        case GENERAL_UNIFORM_BUILDING_MASK:
        case GENERAL_UNIFORM_UNBOUND_MASK:
        case GENERAL_UNIFORM_ALGORITHM_IMAGE:
        case GENERAL_UNIFORM_MULTI_INPUT:
            return true;
        default:
            return false;
    }
}

}  // namespace

VRC::Texture* GeneralEffectFilter::placeholder() {
    if (!m_placeholder && m_renderEngine) {
        const unsigned char zero[4] = {0, 0, 0, 0};
        m_placeholder = m_renderEngine->getTextureManager()->createTexture("", VRC::TT_2D, 1, 1, 0, VRC::PF_RGBA8,
                                                                           zero, false);
    }
    return m_placeholder.get();
}

void GeneralEffectFilter::createCopyStage(const vqe_general_effect_info_st& pass) {
    if (!m_renderEngine) return;
    const VRC::Viewport viewport = passViewport(pass);
    m_copyPassName = pass.name;
    m_copyPipeline = new VRC::RenderPipelineSingleAtt("");
    m_copyPipeline->m_viewport = viewport;
    m_copyTexture = m_renderEngine->getTextureManager()->createTexture("", VRC::TT_2D, viewport.m_width,
                                                                       viewport.m_height, 0, VRC::PF_RGBA8, nullptr,
                                                                       false);
    if (!m_copyTexture) return;
    m_copyPipeline->m_colorTarget = m_renderEngine->createTextureTarget("generalEffect_copy", m_copyTexture.get(),
                                                                        true, VRC::Color(0.f, 0.f, 0.f, 0.f));
    if (!m_copyState) {
        VRC::SharePtr<VRC::Program> program =
            m_renderEngine->getProgramManager()->createProgram("", kCopyVertex, kCopyFragment);
        m_copyState = new VRC::RenderState("");
        m_copyState->m_program = program;
        m_copyState->addUniform(VRC::TextureState::create(getOutputTexture(), "inputImageTexture1"));
        m_copyQuad = VRC::RenderObject::create(kQuadPositions, 4, 3, nullptr, 0, kQuadUVs, 4, nullptr, 0, nullptr, 0);
        if (m_copyQuad) m_copyQuad->setBeginMode(VRC::BM_TRIANGLE_STRIP);
    }
    m_copyEnabled = true;
    m_copyDone = false;
}

VRC::Texture* GeneralEffectFilter::mattingTexture(VRC::CBundle& bundle, vqe_general_effect_base_st* u, bool initial) {
    auto* key = dynamic_cast<vqe_general_effect_algorithm_result_mask_texture_st*>(u);
    const std::string resultKey = key ? key->resultKey : std::string("matting");
    auto* result = static_cast<algorithm_result_matting_st*>(bundle.GetHandle(resultKey));
    // A mask larger than its record cannot be real: it is refused.
    if (result && (result->mask_width <= 0 || result->mask_height <= 0 ||
                   static_cast<int64_t>(result->mask_width) * result->mask_height >
                       static_cast<int64_t>(algorithm_result_matting_st::kMaskBytes))) {
        VQE_LOGE("GeneralEffectFilter: matting mask %d x %d refused", result->mask_width, result->mask_height);
        result = nullptr;
    }
    if (!result) {
        if (!m_blankMatting) m_blankMatting = std::make_unique<algorithm_result_matting_st>();
        m_blankMatting->mask_width = 64;
        m_blankMatting->mask_height = 112;
        std::fill_n(m_blankMatting->mask, 64 * 112, static_cast<uint8_t>(initial ? 255 : 0));
        result = m_blankMatting.get();
    }
    VRC::SharePtr<VRC::Texture>& texture = m_mattingTextures[resultKey];
    if (!texture || initial) {
        texture = m_renderEngine->getTextureManager()->createTexture(
            initial ? "mattingAlphaTextureId" : "", VRC::TT_2D, static_cast<unsigned>(result->mask_width),
            static_cast<unsigned>(result->mask_height), 0, VRC::PF_RGBA8, nullptr, false);
        if (!initial) return texture.get();  // a new texture is filled from the next frame on
    }
    if (texture)
        texture->initWithData(result->mask, VRC::PF_A8, static_cast<unsigned>(result->mask_width),
                              static_cast<unsigned>(result->mask_height), false, 0);
    return texture.get();
}

VRC::Texture* GeneralEffectFilter::uploadMask(VRC::SharePtr<VRC::Texture>& slot, const uint8_t* data, int w, int h,
                                              size_t capacity, VRC::PixelFormat format, const char* name,
                                              bool create) {
    const size_t bytesPerPixel = format == VRC::PF_RGB8 ? 3 : 1;
    if (!data || w <= 0 || h <= 0 || static_cast<size_t>(w) * static_cast<size_t>(h) * bytesPerPixel > capacity) {
        if (data) VQE_LOGE("GeneralEffectFilter: mask %d x %d refused", w, h);
        return slot.get();
    }
    if (!slot && create)
        slot = m_renderEngine->getTextureManager()->createTexture(name, VRC::TT_2D, static_cast<unsigned>(w),
                                                                  static_cast<unsigned>(h), 0, VRC::PF_RGBA8,
                                                                  nullptr, false);
    if (slot) slot->initWithData(data, format, static_cast<unsigned>(w), static_cast<unsigned>(h), false, 0);
    return slot.get();
}

namespace {

bool isImageBuffer(const char* tag) {
    return tag && std::strcmp(tag, algorithm_image_result_buffer::kTypeTag) == 0;
}

const char* const kAlgorithmImagePrefix = "algorithm_image_buffer";

}  // namespace

VRC::Texture* GeneralEffectFilter::algorithmImageTexture(VRC::CBundle& bundle, vqe_general_effect_base_st* u) {
    auto* record = dynamic_cast<vqe_general_effect_algorithm_result_buffer*>(u);
    if (!record || !bundle.ContainsKey(record->resultKey)) return nullptr;
    const std::string& key = record->resultKey;
    // The frame's entry is used when it is an image buffer; any other kind
    // under that key defers to the render cache's general data.  Pointers
    // stored without the image-buffer tag are never read as one.
    const algorithm_image_result_buffer* buffer = nullptr;
    if (isImageBuffer(bundle.GetHandleType(key))) {
        buffer = static_cast<const algorithm_image_result_buffer*>(bundle.GetHandle(key));
    } else if (RenderCache* cache = m_effectInterface ? m_effectInterface->getRenderCache() : nullptr) {
        if (isImageBuffer(cache->getGeneralDataType(key)))
            buffer = static_cast<const algorithm_image_result_buffer*>(cache->getGeneralData<void*>(key));
    }
    if (!buffer || buffer->width <= 0 || buffer->height <= 0) return nullptr;
    const VRC::PixelFormat format =
        buffer->pixel_format == 4 ? VRC::PF_A8 : buffer->pixel_format == 3 ? VRC::PF_RGB8 : VRC::PF_RGBA8;
    const size_t bytesPerPixel = format == VRC::PF_A8 ? 1 : format == VRC::PF_RGB8 ? 3 : 4;
    const size_t row = static_cast<size_t>(buffer->width) * bytesPerPixel;
    if ((buffer->bytes_per_row != 0 && static_cast<size_t>(buffer->bytes_per_row) != row) ||
        buffer->data.size() < row * static_cast<size_t>(buffer->height)) {
        VQE_LOGE("GeneralEffectFilter: image buffer %s of %d x %d holds %zu bytes in rows of %d; not shown",
                 key.c_str(), buffer->width, buffer->height, buffer->data.size(), buffer->bytes_per_row);
        return nullptr;
    }
    VRC::TextureManager* textures = m_renderEngine->getTextureManager();
    const std::string name = kAlgorithmImagePrefix + key;
    const unsigned w = static_cast<unsigned>(buffer->width);
    const unsigned h = static_cast<unsigned>(buffer->height);
    VRC::SharePtr<VRC::Texture>& texture = m_algorithmImages[name];
    if (!texture || texture->getWidth() != w || texture->getHeight() != h) {
        if (textures->getTexture(name)) textures->removeTexture(name);
        texture = textures->createTexture(name, VRC::TT_2D, w, h, 0, VRC::PF_RGBA8, nullptr, false);
    }
    if (texture) texture->initWithData(buffer->data.data(), format, w, h, false, 0);
    return texture.get();
}

VRC::Texture* GeneralEffectFilter::maskTexture(VRC::CBundle& bundle, vqe_general_effect_base_st* u, bool initial) {
    switch (u->type) {
        case GENERAL_UNIFORM_HAND_MASK: {
            auto* values = dynamic_cast<vqe_general_effect_integer_st*>(u);
            const int hand = values && !values->data.empty() ? values->data.front() : 0;
            if (hand != 0 && hand != 1) return nullptr;
            auto* hands = static_cast<algorithm_result_hand_st*>(bundle.GetHandle("handdetect"));
            static const uint8_t zero = 0;
            const uint8_t* data = &zero;
            int w = 1, h = 1;
            if (hands && hands->hand_count > hand && hands->hands[hand].segment_data) {
                data = hands->hands[hand].segment_data;
                w = hands->hands[hand].segment_width;
                h = hands->hands[hand].segment_height;
            }
            const size_t capacity = static_cast<size_t>(std::max(w, 0)) * static_cast<size_t>(std::max(h, 0));
            return uploadMask(m_handTextures[hand], data, w, h, capacity, VRC::PF_A8, "", initial);
        }
        case GENERAL_UNIFORM_CLOTHES_MASK: {
            auto* clothes = static_cast<algorithm_result_clothesSeg_st*>(bundle.GetHandle("clothesSeg"));
            if (initial || clothes) {
                static const std::vector<uint8_t> blank(64 * 112, 0);
                const uint8_t* data = clothes ? clothes->mask : blank.data();
                const int w = clothes ? clothes->param.width : 64;
                const int h = clothes ? clothes->param.height : 112;
                const size_t capacity = clothes ? algorithm_result_clothesSeg_st::kMaskBytes : blank.size();
                if (initial) m_clothesTexture = nullptr;
                return uploadMask(m_clothesTexture, data, w, h, capacity, VRC::PF_A8, "clothesSegAlphaTextureId");
            }
            if (!m_clothesTexture) {
                const uint8_t zero = 0;
                uploadMask(m_clothesTexture, &zero, 1, 1, 1, VRC::PF_A8, "clothesSegAlphaTextureId");
            }
            return m_clothesTexture.get();
        }
        case GENERAL_UNIFORM_BUILDING_MASK: {
            auto* building = static_cast<algorithm_result_buildingSeg_st*>(bundle.GetHandle("buildingSeg"));
            if (building) {
                if (initial) m_buildingTexture = nullptr;
                return uploadMask(m_buildingTexture, building->mask, building->param.width, building->param.height,
                                  algorithm_result_buildingSeg_st::kMaskBytes, VRC::PF_RGB8, "buildingSegTextureId");
            }
            if (!m_buildingTexture && !initial) {
                const uint8_t zero[3] = {0, 0, 0};
                uploadMask(m_buildingTexture, zero, 1, 1, 3, VRC::PF_RGB8, "buildingSegTextureId");
            }
            return m_buildingTexture.get();
        }
        case GENERAL_UNIFORM_HAIR_MASK: {
            auto* hair = static_cast<algorithm_result_hair_color_st*>(bundle.GetHandle("haircolor"));
            if (initial) {
                static const std::vector<uint8_t> blank(128 * 256, 0);
                const uint8_t* data = hair ? hair->mask : blank.data();
                const int w = hair ? hair->width : 128;
                const int h = hair ? hair->height : 256;
                const size_t capacity = hair ? algorithm_result_hair_color_st::kMaskBytes : blank.size();
                return uploadMask(m_hairTextures[0], data, w, h, capacity, VRC::PF_A8, "");
            }
            if (!hair) return nullptr;
            int slot = hair->reserved == -1 ? 0 : hair->reserved;
            if (slot != 0 && slot != 1) {
                VQE_LOGE("GeneralEffectFilter: hair index %d refused", hair->reserved);
                return nullptr;
            }
            return uploadMask(m_hairTextures[slot], hair->mask, hair->width, hair->height,
                              algorithm_result_hair_color_st::kMaskBytes, VRC::PF_A8, "");
        }
        case GENERAL_UNIFORM_NAIL_MASK: {
            auto* nail = static_cast<algorithm_result_nail_st*>(bundle.GetHandle("nail"));
            if (initial && nail && nail->keypoint_block.nail_count <= 0) nail = nullptr;
            if (nail)
                return uploadMask(m_nailTexture, nail->mask, nail->mask_width, nail->mask_height,
                                  algorithm_result_nail_st::kMaskBytes, VRC::PF_A8, "", initial);
            const uint8_t zero = 0;
            return uploadMask(m_nailTexture, &zero, 1, 1, 1, VRC::PF_A8, "", initial);
        }
        default:
            return nullptr;
    }
}

void GeneralEffectFilter::showHead(VRC::CBundle& bundle, vqe_general_effect_base_st* u, VRC::RenderState* state) {
    auto* head = static_cast<algorithm_result_head_seg_st*>(bundle.GetHandle("headSeg"));
    auto* shader = dynamic_cast<VRC::ShaderUniform*>(state->getUniform(u->name));
    switch (u->type) {
        case GENERAL_UNIFORM_HEAD_MASK: {
            if (!head) return;
            static const std::vector<uint8_t> blank(algorithm_head_seg_entry_st::kMaskBytes, 0);
            const uint8_t* data = head->head_count >= 1 ? head->heads[0].mask : blank.data();
            uploadMask(m_headTexture, data, 128, 128, algorithm_head_seg_entry_st::kMaskBytes, VRC::PF_A8, "");
            if (auto* sampler = dynamic_cast<VRC::TextureState*>(state->getUniform(u->name)))
                sampler->setTexture(m_headTexture.get());
            break;
        }
        case GENERAL_UNIFORM_HEAD_MATRIX: {
            if (!shader) return;
            VRC::Mat3 m = VRC::Mat3::IDENTITY;
            if (head) {
                const double* a = head->heads[0].affine;
                m = VRC::Mat3(static_cast<float>(a[0]), static_cast<float>(a[1]), static_cast<float>(a[2]),
                              static_cast<float>(a[3]), static_cast<float>(a[4]), static_cast<float>(a[5]), 0.f, 0.f,
                              1.f);
                m.inverse();
            }
            shader->setData(m);
            break;
        }
        case GENERAL_UNIFORM_HEAD_VECTOR:
            if (!shader) return;
            shader->setData(head ? VRC::Vec2(static_cast<float>(head->heads[0].scale[0]),
                                             static_cast<float>(head->heads[0].scale[1]))
                                 : VRC::Vec2(2.f, 2.f));
            break;
        default:
            break;
    }
}

VRC::Texture* GeneralEffectFilter::getInputTexture(vqe_general_effect_base_st* uniform,
                                                   vqe_general_effect_info_st* pass, VRC::CBundle& bundle) {
    if (!uniform || !m_renderEngine) return nullptr;
    VRC::TextureManager* textures = m_renderEngine->getTextureManager();
    switch (uniform->type) {
        case GENERAL_UNIFORM_FILTER_INPUT:
            return m_inputTexture.get();
        case GENERAL_UNIFORM_PREVIOUS_OUTPUT:
            if (!m_copyEnabled) return nullptr;
            return m_copyDone ? m_copyTexture.get() : m_inputTexture.get();
        case GENERAL_UNIFORM_SOURCE_FRAME:
            return textures->getTexture("src_texture");
        case GENERAL_UNIFORM_INDEXED_INPUT: {
            VRC::Texture* indexed = getInputTextureFromMap(uniform->inputIndex);
            return indexed ? indexed : textures->getTexture("src_texture");
        }
        case GENERAL_UNIFORM_PASS_OUTPUT: {
            const int32_t k = uniform->inputEffectIndex;
            if (pass && k >= 0 && static_cast<size_t>(k) < pass->inputEffect.size())
                return passOutput(pass->inputEffect[static_cast<size_t>(k)]);
            return m_inputTexture.get();
        }
        case GENERAL_UNIFORM_MATTING_MASK:
            return mattingTexture(bundle, uniform, false);
        case GENERAL_UNIFORM_CLOTHES_MASK:
        case GENERAL_UNIFORM_BUILDING_MASK:
            return maskTexture(bundle, uniform, false);
        case GENERAL_UNIFORM_MULTI_INPUT:
            // No music-video controller here: the camera frame stands in.
            return textures->getTexture("src_texture");
        case GENERAL_UNIFORM_ALGORITHM_IMAGE:
            return algorithmImageTexture(bundle, uniform);
        default:
            return nullptr;
    }
}

void GeneralEffectFilter::initUniform(VRC::CBundle& bundle, const GeneralUniformList& uniforms,
                                      VRC::RenderState* state, vqe_general_effect_info_st* pass) {
    if (!state) return;
    for (const auto& entry : uniforms) {
        vqe_general_effect_base_st* u = entry.get();
        if (!u) continue;
        switch (u->type) {
            case GENERAL_UNIFORM_TEXTURE:
            case GENERAL_UNIFORM_ALGORITHM_IMAGE:
                state->addUniform(VRC::TextureState::create(nullptr, u->name));
                break;
            case GENERAL_UNIFORM_INT:
            case GENERAL_UNIFORM_VIEWPORT_WIDTH:
            case GENERAL_UNIFORM_VIEWPORT_HEIGHT:
            case GENERAL_UNIFORM_RENDER_CACHE_WIDTH:
            case GENERAL_UNIFORM_RENDER_CACHE_HEIGHT:
            case GENERAL_UNIFORM_MATTING_BODY_WIDTH:
            case GENERAL_UNIFORM_MATTING_BODY_HEIGHT:
                state->addUniform(VRC::ShaderUniform::create(u->name, 0));
                break;
            case GENERAL_UNIFORM_FLOAT:
            case GENERAL_UNIFORM_TEXEL_WIDTH:
            case GENERAL_UNIFORM_TEXEL_HEIGHT:
            case GENERAL_UNIFORM_TIME:
                state->addUniform(VRC::ShaderUniform::create(u->name, 0.f));
                break;
            case GENERAL_UNIFORM_VEC2:
            case GENERAL_UNIFORM_HEAD_VECTOR:
            case GENERAL_UNIFORM_INPUT_TEXTURE_SIZE:
            case GENERAL_UNIFORM_ALGORITHM_IMAGE_SIZE:
                state->addUniform(VRC::ShaderUniform::create(u->name, VRC::Vec2(0.f, 0.f)));
                break;
            case GENERAL_UNIFORM_VEC3:
                state->addUniform(VRC::ShaderUniform::create(u->name, VRC::Vec3(0.f, 0.f, 0.f)));
                break;
            case GENERAL_UNIFORM_VEC4:
            case GENERAL_UNIFORM_HAIR_RECT:
                state->addUniform(VRC::ShaderUniform::create(u->name, VRC::Vec4(0.f, 0.f, 0.f, 1.f)));
                break;
            case GENERAL_UNIFORM_MAT3:
            case GENERAL_UNIFORM_HEAD_MATRIX:
                state->addUniform(VRC::ShaderUniform::create(u->name, VRC::Mat3::IDENTITY));
                break;
            case GENERAL_UNIFORM_MAT4:
            case GENERAL_UNIFORM_RENDER_CACHE_MATRIX:
                state->addUniform(VRC::ShaderUniform::create(u->name, VRC::Mat4::IDENTITY));
                break;
            // Array uniforms hold nothing until their first frame's values.
            case GENERAL_UNIFORM_INT_ARRAY:
                state->addUniform(VRC::ShaderUniform::create(u->name, VRC::DT_INTV));
                break;
            case GENERAL_UNIFORM_FLOAT_ARRAY:
                state->addUniform(VRC::ShaderUniform::create(u->name, VRC::DT_FLOATV));
                break;
            case GENERAL_UNIFORM_VEC2_ARRAY:
                state->addUniform(VRC::ShaderUniform::create(u->name, VRC::DT_FLOAT2V));
                break;
            case GENERAL_UNIFORM_VEC3_ARRAY:
                state->addUniform(VRC::ShaderUniform::create(u->name, VRC::DT_FLOAT3V));
                break;
            case GENERAL_UNIFORM_VEC4_ARRAY:
                state->addUniform(VRC::ShaderUniform::create(u->name, VRC::DT_FLOAT4V));
                break;
            case GENERAL_UNIFORM_VECN_ARRAY:
                state->addUniform(VRC::ShaderUniform::create(u->name, VRC::DT_FLOATNV));
                break;
            case GENERAL_UNIFORM_KEYFRAMES: {
                auto* frames = dynamic_cast<vqe_general_effect_keyframes_param_st*>(u);
                const int count = frames ? frames->valueCount : 0;
                if (count == 1) state->addUniform(VRC::ShaderUniform::create(u->name, 0.f));
                if (count == 2) state->addUniform(VRC::ShaderUniform::create(u->name, VRC::Vec2(0.f, 0.f)));
                if (count == 3) state->addUniform(VRC::ShaderUniform::create(u->name, VRC::Vec3(0.f, 0.f, 0.f)));
                break;
            }
            case GENERAL_UNIFORM_PREVIOUS_OUTPUT:
                // Only the first one of the effect builds the copy stage and gets a sampler.
                if (!m_copyEnabled && pass) {
                    createCopyStage(*pass);
                    state->addUniform(VRC::TextureState::create(m_copyTexture.get(), u->name));
                }
                break;
            case GENERAL_UNIFORM_FILTER_INPUT:
            case GENERAL_UNIFORM_SOURCE_FRAME:
            case GENERAL_UNIFORM_INDEXED_INPUT:
            case GENERAL_UNIFORM_PASS_OUTPUT:
            case GENERAL_UNIFORM_MULTI_INPUT: {
                VRC::Texture* texture = getInputTexture(u, pass, bundle);
                state->addUniform(VRC::TextureState::create(texture ? texture : m_emptyTexture.get(), u->name));
                break;
            }
            case GENERAL_UNIFORM_MATTING_MASK:
                state->addUniform(VRC::TextureState::create(mattingTexture(bundle, u, true), u->name));
                break;
            case GENERAL_UNIFORM_HAND_MASK:
            case GENERAL_UNIFORM_CLOTHES_MASK:
            case GENERAL_UNIFORM_BUILDING_MASK:
            case GENERAL_UNIFORM_HAIR_MASK:
            case GENERAL_UNIFORM_NAIL_MASK:
                state->addUniform(VRC::TextureState::create(maskTexture(bundle, u, true), u->name));
                break;
            case GENERAL_UNIFORM_HEAD_MASK:
                if (!m_headTexture)
                    m_headTexture = m_renderEngine->getTextureManager()->createTexture(
                        "", VRC::TT_2D, 128, 128, 0, VRC::PF_RGBA8, nullptr, false);
                state->addUniform(VRC::TextureState::create(m_headTexture.get(), u->name));
                break;
            case GENERAL_UNIFORM_TEXTURE_POINTER:
            case GENERAL_UNIFORM_RENDER_CACHE_TEXTURE:
            case GENERAL_UNIFORM_MATTING_BODY_TEXTURE:
                m_placeholder = nullptr;  // made again for every such uniform
                state->addUniform(VRC::TextureState::create(placeholder(), u->name));
                break;
            default:
                break;
        }
    }
}

void GeneralEffectFilter::showImageSequence(vqe_general_effect_base_st* u, VRC::RenderState* state) {
    auto* record = dynamic_cast<vqe_general_effect_texture_st*>(u);
    auto* sampler = dynamic_cast<VRC::TextureState*>(state->getUniform(u->name));
    if (!record || !sampler) return;
    if (!record->processorName.empty()) {
        Image2DManager* images = getImage2DManager();
        VRC::Texture* frame = images ? images->getFrame(m_tag, record->processorName, false) : nullptr;
        sampler->setTexture(frame ? frame : m_emptyTexture.get());
        return;
    }
    if (!record->valid || record->loadFlags.empty()) return;
    const size_t slots = record->textures.size();
    const size_t i = static_cast<size_t>(record->currentIndex);
    if (i >= record->paths.size() || i >= slots) return;
    if (i < record->loadFlags.size() && record->loadFlags[i]) {
        VRC::TextureManager* textures = m_renderEngine->getTextureManager();
        VRC::Texture* loaded =
            record->width >= 1 && record->height >= 1 && record->depth >= 1
                ? textures->createTexture3DByFile(record->paths[i], record->width, record->height, record->depth)
                : textures->createTexture2DByPackageFile(std::string(), record->paths[i], record->hdrTransType);
        if (!loaded) {
            VQE_LOGE("GeneralEffectFilter: image %s of uniform %s does not load", record->paths[i].c_str(),
                     u->name.c_str());
            return;  // retried next frame, the index stays
        }
        record->textures[i] = loaded;
        record->loadFlags[i] = false;
    }
    sampler->setTexture(record->textures[i].get());
    if (record->wrapMode > 0) {
        const auto mode = static_cast<VRC::WrapMode>(record->wrapMode);
        sampler->setWrapMode(mode, mode, mode);
    }
    record->updateCurIndex(static_cast<int>(slots), m_frameDelta);
}

void GeneralEffectFilter::showKeyFrames(VRC::CBundle& bundle, vqe_general_effect_base_st* u,
                                        VRC::RenderState* state) {
    auto* frames = dynamic_cast<vqe_general_effect_keyframes_param_st*>(u);
    auto* shader = dynamic_cast<VRC::ShaderUniform*>(state->getUniform(u->name));
    if (!frames || !shader) return;
    const double stamp = bundle.GetDouble("effect_frame_time_stamp");
    double t = stamp;
    if (frames->timeType == 0) t = stamp - m_startTime;
    if (frames->timeType == 2) {
        t = stamp - m_startTime;
        // A non-positive length has no fraction; the plain difference stands.
        if (m_activeTimeLength > 0.0) t /= m_activeTimeLength;
    }
    const std::vector<float> values = frames->animation.valuesAtTime(static_cast<float>(t));
    const size_t n = values.empty() ? static_cast<size_t>(frames->valueCount) : values.size();
    auto at = [&](size_t k) { return k < values.size() ? values[k] : 0.f; };
    if (n == 1) shader->setData(at(0));
    if (n == 2) shader->setData(VRC::Vec2(at(0), at(1)));
    if (n == 3) shader->setData(VRC::Vec3(at(0), at(1), at(2)));
}

void GeneralEffectFilter::updateUniformParam(VRC::CBundle& bundle, const std::string& passName,
                                             vqe_general_effect_base_st* u, vqe_general_effect_info_st* pass) {
    if (!u || !pass) return;
    auto it = m_namedStates.find(passName);
    if (it == m_namedStates.end() || !it->second) return;
    VRC::RenderState* state = it->second.get();
    const VRC::Viewport viewport = passViewport(*pass);
    auto setShader = [&](const auto& value) {
        if (auto* shader = dynamic_cast<VRC::ShaderUniform*>(state->getUniform(u->name))) shader->setData(value);
    };
    auto setSampler = [&](VRC::Texture* texture) {
        if (auto* sampler = dynamic_cast<VRC::TextureState*>(state->getUniform(u->name))) sampler->setTexture(texture);
    };
    RenderCache* cache = m_effectInterface ? m_effectInterface->getRenderCache() : nullptr;
    auto cacheTexture = [&](bool mattingBody) -> VRC::SharePtr<VRC::Texture> {
        auto* key = dynamic_cast<vqe_general_effect_render_cache_texture_st*>(u);
        if (!cache || !key) return nullptr;
        VRC::SharePtr<RCResultBase> result = cache->getRenderResult(key->renderCacheKey);
        RCResultTexture* texture = mattingBody ? dynamic_cast<RCResultMattingBody*>(result.get())
                                               : dynamic_cast<RCResultTexture*>(result.get());
        return texture ? texture->getTexturePtr() : nullptr;
    };

    if (isInputKind(u->type)) {
        if (u->type == GENERAL_UNIFORM_UNBOUND_MASK) {
            // Sources of these kinds are not attached in this build.
            VQE_LOGE("cannot find input texture for effect %s uniform %s type %d", passName.c_str(), u->name.c_str(),
                     u->type);
            return;
        }
        VRC::Texture* texture = getInputTexture(u, pass, bundle);
        if (!texture)
            VQE_LOGE("cannot find input texture for effect %s uniform %s type %d", passName.c_str(), u->name.c_str(),
                     u->type);
        auto* sampler = dynamic_cast<VRC::TextureState*>(state->getUniform(u->name));
        if (!sampler && (u->type == GENERAL_UNIFORM_MATTING_MASK || u->type == GENERAL_UNIFORM_CLOTHES_MASK ||
                         u->type == GENERAL_UNIFORM_BUILDING_MASK)) {
            state->addUniform(VRC::TextureState::create(texture, u->name));
            return;
        }
        if (sampler) sampler->setTexture(texture);
        return;
    }
    switch (u->type) {
        case GENERAL_UNIFORM_TEXTURE:
            showImageSequence(u, state);
            break;
        case GENERAL_UNIFORM_INT:
            showValue<int32_t>(u, state, m_frameDelta);
            break;
        case GENERAL_UNIFORM_FLOAT:
            showValue<float>(u, state, m_frameDelta);
            break;
        case GENERAL_UNIFORM_VEC2:
            showValue<VRC::Vec2>(u, state, m_frameDelta);
            break;
        case GENERAL_UNIFORM_VEC3:
            showValue<VRC::Vec3>(u, state, m_frameDelta);
            break;
        case GENERAL_UNIFORM_VEC4:
            showValue<VRC::Vec4>(u, state, m_frameDelta);
            break;
        case GENERAL_UNIFORM_MAT3:
            showValue<VRC::Mat3>(u, state, m_frameDelta);
            break;
        case GENERAL_UNIFORM_MAT4:
            showValue<VRC::Mat4>(u, state, m_frameDelta);
            break;
        case GENERAL_UNIFORM_INT_ARRAY:
            showArray<int32_t>(u, state, m_frameDelta);
            break;
        case GENERAL_UNIFORM_FLOAT_ARRAY:
            showArray<float>(u, state, m_frameDelta);
            break;
        case GENERAL_UNIFORM_VEC2_ARRAY:
            showArray<VRC::Vec2>(u, state, m_frameDelta);
            break;
        case GENERAL_UNIFORM_VEC3_ARRAY:
            showArray<VRC::Vec3>(u, state, m_frameDelta);
            break;
        case GENERAL_UNIFORM_VEC4_ARRAY:
            showArray<VRC::Vec4>(u, state, m_frameDelta);
            break;
        case GENERAL_UNIFORM_VECN_ARRAY:
            showVecNArray(u, state, m_frameDelta);
            break;
        case GENERAL_UNIFORM_VIEWPORT_WIDTH:
            setShader(static_cast<int>(viewport.m_width));
            break;
        case GENERAL_UNIFORM_VIEWPORT_HEIGHT:
            setShader(static_cast<int>(viewport.m_height));
            break;
        // A zero viewport gives texel sizes of 0, not infinities.
        case GENERAL_UNIFORM_TEXEL_WIDTH:
            setShader(viewport.m_width > 0 ? 1.f / static_cast<float>(viewport.m_width) : 0.f);
            break;
        case GENERAL_UNIFORM_TEXEL_HEIGHT:
            setShader(viewport.m_height > 0 ? 1.f / static_cast<float>(viewport.m_height) : 0.f);
            break;
        case GENERAL_UNIFORM_TIME:
            setShader(m_frameTime);
            break;
        case GENERAL_UNIFORM_TEXTURE_POINTER: {
            auto* star = dynamic_cast<vqe_general_effect_texture_star_st*>(u);
            setSampler(star && star->texture ? star->texture.get() : placeholder());
            break;
        }
        case GENERAL_UNIFORM_HEAD_MASK:
        case GENERAL_UNIFORM_HEAD_MATRIX:
        case GENERAL_UNIFORM_HEAD_VECTOR:
            showHead(bundle, u, state);
            break;
        case GENERAL_UNIFORM_HAND_MASK:
        case GENERAL_UNIFORM_HAIR_MASK:
        case GENERAL_UNIFORM_NAIL_MASK: {
            VRC::Texture* texture = maskTexture(bundle, u, false);
            if (texture) setSampler(texture);
            break;
        }
        case GENERAL_UNIFORM_HAIR_RECT: {
            auto* hair = static_cast<algorithm_result_hair_color_st*>(bundle.GetHandle("haircolor"));
            if (hair) {
                setShader(VRC::Vec4(hair->rect.top, hair->rect.bottom, hair->rect.left, hair->rect.right));
            } else {
                setShader(VRC::Vec4(1.f, 0.f, 0.f, 1.f));
            }
            break;
        }
        case GENERAL_UNIFORM_RENDER_CACHE_TEXTURE:
        case GENERAL_UNIFORM_MATTING_BODY_TEXTURE: {
            VRC::SharePtr<VRC::Texture> texture = cacheTexture(u->type == GENERAL_UNIFORM_MATTING_BODY_TEXTURE);
            setSampler(texture ? texture.get() : placeholder());
            break;
        }
        case GENERAL_UNIFORM_RENDER_CACHE_WIDTH:
        case GENERAL_UNIFORM_MATTING_BODY_WIDTH: {
            VRC::SharePtr<VRC::Texture> texture = cacheTexture(u->type == GENERAL_UNIFORM_MATTING_BODY_WIDTH);
            setShader(texture ? static_cast<int>(texture->getWidth()) : 0);
            break;
        }
        case GENERAL_UNIFORM_RENDER_CACHE_HEIGHT:
        case GENERAL_UNIFORM_MATTING_BODY_HEIGHT: {
            VRC::SharePtr<VRC::Texture> texture = cacheTexture(u->type == GENERAL_UNIFORM_MATTING_BODY_HEIGHT);
            setShader(texture ? static_cast<int>(texture->getHeight()) : 0);
            break;
        }
        case GENERAL_UNIFORM_RENDER_CACHE_MATRIX: {
            auto* key = dynamic_cast<vqe_general_effect_render_cache_texture_st*>(u);
            VRC::SharePtr<RCResultBase> result = cache && key ? cache->getRenderResult(key->renderCacheKey) : nullptr;
            auto* texture = dynamic_cast<RCResultTexture*>(result.get());
            setShader(texture && texture->getTexturePtr() ? texture->getTransform() : VRC::Mat4::ZERO);
            break;
        }
        case GENERAL_UNIFORM_KEYFRAMES:
            showKeyFrames(bundle, u, state);
            break;
        case GENERAL_UNIFORM_ALGORITHM_IMAGE_SIZE: {
            auto* record = dynamic_cast<vqe_general_effect_algorithm_result_buffer*>(u);
            auto found = record ? m_algorithmImages.find(kAlgorithmImagePrefix + record->resultKey)
                                : m_algorithmImages.end();
            VRC::Texture* image = found != m_algorithmImages.end() ? found->second.get() : nullptr;
            setShader(image ? VRC::Vec2(static_cast<float>(image->getWidth()), static_cast<float>(image->getHeight()))
                            : VRC::Vec2(0.f, 0.f));
            break;
        }
        case GENERAL_UNIFORM_INPUT_TEXTURE_SIZE: {
            auto* size = dynamic_cast<vqe_general_effect_input_texture_size_param*>(u);
            VRC::Texture* input = size ? getInputTextureFromMap(size->inputTextureIndex) : nullptr;
            setShader(input ? VRC::Vec2(static_cast<float>(input->getWidth()), static_cast<float>(input->getHeight()))
                            : VRC::Vec2(0.f, 0.f));
            break;
        }
        default:
            break;
    }
}

// ---- script and app access

vqe_general_effect_base_st* GeneralEffectFilter::getUniform(const std::string& passName, int isFragment,
                                                            const std::string& name) const {
    vqe_general_effect_st* cfg = config();
    if (!cfg) return nullptr;
    for (const auto& pass : cfg->passes) {
        if (!pass || pass->name != passName) continue;
        for (const auto& u : isFragment ? pass->uniforms : pass->vertexUniforms)
            if (u && u->name == name) return u.get();
    }
    return nullptr;
}

bool GeneralEffectFilter::convertUniformTextureType(vqe_general_effect_base_st* uniform, int32_t type) {
    if (!uniform) return false;
    if (uniform->type == type) return true;
    switch (type) {
        case GENERAL_UNIFORM_TEXTURE:
        case GENERAL_UNIFORM_FILTER_INPUT:
        case GENERAL_UNIFORM_INDEXED_INPUT:
        case GENERAL_UNIFORM_PASS_OUTPUT:
        case GENERAL_UNIFORM_MULTI_INPUT:
            uniform->type = type;
            return true;
        default:
            return false;
    }
}

bool GeneralEffectFilter::setUniformLocalInput(const std::string& pass, int isFragment, const std::string& name) {
    vqe_general_effect_base_st* u = getUniform(pass, isFragment, name);
    if (!u) return false;
    convertUniformTextureType(u, GENERAL_UNIFORM_FILTER_INPUT);
    return true;
}

bool GeneralEffectFilter::setUniformInputEffectIndex(const std::string& pass, int isFragment, const std::string& name,
                                                     int32_t index) {
    vqe_general_effect_base_st* u = getUniform(pass, isFragment, name);
    if (!u) return false;
    convertUniformTextureType(u, GENERAL_UNIFORM_PASS_OUTPUT);
    u->inputEffectIndex = index;
    return true;
}

bool GeneralEffectFilter::setUniformMutilOutputIndex(const std::string& pass, int isFragment, const std::string& name,
                                                     int32_t index) {
    vqe_general_effect_base_st* u = getUniform(pass, isFragment, name);
    if (!u) return false;
    convertUniformTextureType(u, GENERAL_UNIFORM_INDEXED_INPUT);
    u->inputIndex = index;
    return true;
}

bool GeneralEffectFilter::setUniformRenderCache(const std::string& pass, int isFragment, const std::string& name,
                                                const std::string& key) {
    vqe_general_effect_base_st* u = getUniform(pass, isFragment, name);
    if (!u) return false;
    if (auto* cacheKey = dynamic_cast<vqe_general_effect_render_cache_texture_st*>(u)) {
        cacheKey->renderCacheKey = key;
    } else if (auto* mask = dynamic_cast<vqe_general_effect_algorithm_result_mask_texture_st*>(u)) {
        mask->resultKey = key;
    } else if (auto* buffer = dynamic_cast<vqe_general_effect_algorithm_result_buffer*>(u)) {
        buffer->resultKey = key;
    } else {
        return false;  // a record without a key string is not rewritten
    }
    return true;
}

template <class T>
bool GeneralEffectFilter::setValues(const std::string& pass, int isFragment, const std::string& name,
                                    const std::vector<T>& values) {
    auto* record = dynamic_cast<vqe_general_effect_value_st<T>*>(getUniform(pass, isFragment, name));
    // A record of another kind is never written through this one.
    if (!record) return false;
    record->data = values;
    record->currentIndex = 0.0;
    if (!values.empty()) record->valid = true;
    return true;
}

bool GeneralEffectFilter::setUniformInt(const std::string& pass, int isFragment, const std::string& name,
                                        const std::vector<int32_t>& values) {
    return setValues(pass, isFragment, name, values);
}
bool GeneralEffectFilter::setUniformFloat(const std::string& pass, int isFragment, const std::string& name,
                                          const std::vector<float>& values) {
    return setValues(pass, isFragment, name, values);
}
bool GeneralEffectFilter::setUniformVec2(const std::string& pass, int isFragment, const std::string& name,
                                         const std::vector<VRC::Vec2>& values) {
    return setValues(pass, isFragment, name, values);
}
bool GeneralEffectFilter::setUniformVec3(const std::string& pass, int isFragment, const std::string& name,
                                         const std::vector<VRC::Vec3>& values) {
    return setValues(pass, isFragment, name, values);
}
bool GeneralEffectFilter::setUniformVec4(const std::string& pass, int isFragment, const std::string& name,
                                         const std::vector<VRC::Vec4>& values) {
    return setValues(pass, isFragment, name, values);
}
bool GeneralEffectFilter::setUniformMat3(const std::string& pass, int isFragment, const std::string& name,
                                         const std::vector<VRC::Mat3>& values) {
    return setValues(pass, isFragment, name, values);
}

bool GeneralEffectFilter::getUniformFloat(const std::string& pass, int isFragment, const std::string& name,
                                          float& out) const {
    auto* record = dynamic_cast<vqe_general_effect_float_st*>(getUniform(pass, isFragment, name));
    if (!record || record->data.empty()) return false;
    out = record->data.front();
    return true;
}

bool GeneralEffectFilter::setUniformImagePath(const std::string& pass, int isFragment, const std::string& name,
                                              const std::vector<std::string>& paths) {
    auto* record = dynamic_cast<vqe_general_effect_texture_st*>(getUniform(pass, isFragment, name));
    if (!record) return false;
    vqe_general_effect_st* cfg = config();
    const std::string folder = cfg ? cfg->resourceDir : std::string();
    record->type = GENERAL_UNIFORM_TEXTURE;
    record->paths.clear();
    for (const std::string& path : paths) {
        std::string resolved;
        // Image names must stay inside the effect's folder.
        if (VQEBasic::PackagePath::resolve(folder, path, resolved)) record->paths.push_back(resolved);
    }
    // Every new image gets a slot and is loaded when the sequence reaches it.
    record->textures.assign(record->paths.size(), nullptr);
    record->loadFlags.assign(record->paths.size(), true);
    record->currentIndex = 0.0;
    return true;
}

bool GeneralEffectFilter::setUniformTextureStar(const std::string& pass, int isFragment, const std::string& name,
                                                VRC::Texture* texture) {
    vqe_general_effect_base_st* u = getUniform(pass, isFragment, name);
    if (!u) return false;
    auto* star = dynamic_cast<vqe_general_effect_texture_star_st*>(u);
    if (!star) return false;
    star->texture = texture;
    star->currentIndex = 0.0;
    return true;
}

}  // namespace VQE
