#include "effect/effect_framework/protocol/VQEFilter.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "effect/effect_framework/protocol/EffectInterface.h"
#include "effect/effect_framework/protocol/PassThroughShader.h"
#include "effect/effect_framework/res/AssetBase.h"
#include "effect/effect_framework/res/AssetDesc.h"
#include "effect/effect_framework/res/ResourceLoaderFactory.h"
#include "effect/effect_framework/res/VQEAssetLoaderInterface.h"
#include "foundation/log/VQELog.h"
#include "render_core/core/CBundle.h"
#include "render_core/core/Program.h"
#include "render_core/core/ProgramManager.h"
#include "render_core/core/RenderEngine.h"
#include "render_core/core/RenderPipeline.h"
#include "render_core/core/RenderObject.h"
#include "render_core/core/RenderState.h"
#include "render_core/core/Texture.h"
#include "render_core/core/TextureManager.h"
#include "render_core/core/TextureState.h"
#include "render_core/core/VertexIndexSource.h"
#include "render_core/util/message/MessageCenter.h"

namespace VQE {

const float VQEFilter::kBlendPositions[18] = {-1, -1, 0, 1, -1, 0, -1, 1, 0, 1, -1, 0, 1, 1, 0, -1, 1, 0};
const float VQEFilter::kBlendUVs[12] = {0, 0, 1, 0, 0, 1, 1, 0, 1, 1, 0, 1};

namespace {
std::string addressText(const void* p) {
    char buf[32];
    std::snprintf(buf, sizeof(buf), "%p", p);
    return buf;
}
}  // namespace

VQEFilter::VQEFilter() {
    m_needBlend = true;
    m_hasDepth = false;
    m_requiresInputsIndex.clear();
}

VQEFilter::~VQEFilter() {
    clearMemoryCache();
    if (m_asset && m_effectInterface) {
        if (VQEAssetLoaderInterface* assets = m_effectInterface->getAssetSystem()) assets->cleanAsset(m_asset);
    }
    m_inputTextures.clear();
    m_captureBuffer.clear();
}

bool VQEFilter::getAssetRequest(const std::string&, AssetRequest&) { return false; }

bool VQEFilter::isSharedRenderTexture(VRC::Texture* texture) {
    return texture && texture->getTag() == VRC::TextureManager::kPoolTag;
}

// ---- frame ------------------------------------------------------------------

void VQEFilter::processNewFrame(VRC::CBundle& bundle, int32_t /*index*/) {
    if (isSwitchedOn()) {
        if (!checkInputs()) return;
        if (!checkRenderEnv(m_viewport, VRC::SharePtr<VRC::Texture>())) return;
        applyRenderPipeline();
        blendTexture();
        if (!draw(bundle)) renderNow();
    }
    notifyAllTarget(bundle);
}

void VQEFilter::initBlendShader() {
    // Needs the render engine's program manager and quad; set up once the
    // engine is attached and the output viewport is valid.
    if (m_blendInitialized || !m_renderEngine || !m_viewport.isValid()) return;
    m_blendInitialized = setUpBlendPass();
}

bool VQEFilter::draw(VRC::CBundle&) {
    renderNow();
    return true;
}

void VQEFilter::render() {
    if (m_renderState && m_renderObject) pushRenderCommand(m_renderState.get(), m_renderObject.get());
}

void VQEFilter::blendTexture() {
    if (!m_needBlend || !m_inputTexture || !m_useRenderTarget || !m_renderEngine) return;
    if (!m_blendInitialized) {
        initBlendShader();
        if (!m_blendInitialized) return;
        m_blendRenderState->addUniform(VRC::TextureState::create(m_inputTexture.get(), "inputImageTexture1"));
        m_inputChanged = false;
    } else if (m_inputChanged) {
        if (VRC::TextureState* ts = m_blendRenderState->getTextureState("inputImageTexture1"))
            ts->setTexture(m_inputTexture.get());
        m_inputChanged = false;
    }
    pushRenderCommand(m_blendRenderState.get(), m_blendRenderObject.get());
}

// ---- inputs -----------------------------------------------------------------

void VQEFilter::setInputTexture(VRC::Texture* texture, int32_t index) {
    if (m_rtTextureFlag && isSharedRenderTexture(texture)) {
        if (texture != m_inputTexture.get()) texture->addOccupy();
        else if (texture->occupyCount() == 0) texture->addOccupy();
    }
    if (index == 0) {
        if (texture != m_inputTexture.get() && !m_inputReplaced) {
            m_inputTexture = texture;
            m_inputChanged = true;
        }
        m_inputTextures[0] = m_inputTexture;
    } else {
        VQEProtocol::setInputTexture(texture, index);
    }
    if (m_inputChanged) notifyInputTextureChange();
}

void VQEFilter::replaceInputTexture(VRC::Texture* texture, int32_t index) {
    VRC::Texture* use = texture;
    if (index == 0 && texture && texture != m_inputTexture.get()) {
        if (!m_inputReplaced) m_savedInputTexture = m_inputTexture;
        m_inputReplaced = true;
        m_inputTexture = texture;
        m_inputChanged = true;
    }
    if (!texture || index < 0) {
        m_inputReplaced = false;
        index = 0;
        use = m_savedInputTexture.get();
    }
    setInputTexture(use, index);
}

// ---- after drawing -----------------------------------------------------------

void VQEFilter::capture() {
    const VRC::Viewport vp = m_viewport;
    const size_t size = static_cast<size_t>(vp.m_width) * vp.m_height * 4;
    if (size == 0) return;
    if (m_captureBuffer.size() < size) m_captureBuffer.resize(size);
    std::fill(m_captureBuffer.begin(), m_captureBuffer.end(), 0);
    if (!readOutputPixels(vp, m_captureBuffer.data(), m_captureBuffer.size())) {
        VQE_LOGE("capture of %s failed: no output to read", m_tag.c_str());
        return;
    }
    // The message centre reads a fixed-size image from the text pointer; hand
    // it a buffer of that size that the message owns, holding the capture's
    // rows clipped to the image.
    std::vector<unsigned char> message(VRC::DebugImage::kByteCount, 0);
    const size_t rowBytes = std::min<size_t>(static_cast<size_t>(vp.m_width) * 4, VRC::DebugImage::kStride);
    const size_t rows = std::min<size_t>(vp.m_height, VRC::DebugImage::kHeight);
    for (size_t y = 0; y < rows; ++y)
        std::memcpy(message.data() + y * VRC::DebugImage::kStride,
                    m_captureBuffer.data() + y * static_cast<size_t>(vp.m_width) * 4, rowBytes);
    VRC::MessageCenter::postMessage(MSG_CAPTURE, m_captureFlag + 1, 0, reinterpret_cast<const char*>(message.data()));
}

void VQEFilter::afterDraw(VRC::CBundle&) {
    if (m_captureFlag >= 0) {
        capture();
        m_captureFlag = -1;
    }
    m_protocolAddress = addressText(this);
    m_inputFeatureTextureAddress = addressText(m_inputTexture.get());
    m_outputFeatureTextureAddress = addressText(getOutputTexture());
    if (m_rtTextureFlag && isSharedRenderTexture(m_inputTexture.get())) m_inputTexture->reduceOccupy();
}

// ---- resources ---------------------------------------------------------------

const std::string& VQEFilter::getExtTag() {
    if (m_extTag.empty()) {
        using namespace std::chrono;
        const long long ms = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
        m_extTag = m_tag + std::to_string(reinterpret_cast<uintptr_t>(this)) + std::to_string(ms);
    }
    return m_extTag;
}

bool VQEFilter::getSyncLoadAssets() const { return m_effectInterface && m_effectInterface->getSyncLoadAssets(); }

void VQEFilter::clearMemoryCache() {
    // Image-sequence processors are removed from the effect's image-2D manager
    // once that manager exists; without it there is nothing registered.
    if (getImage2DManager()) m_processorKeys.clear();
}

int32_t VQEFilter::checkResExistOrLoaded() {
    if (m_resourceStatus == RES_STATUS_READY || m_resourceStatus == RES_STATUS_FAILED) return m_resourceStatus;
    VQEAssetLoaderInterface* assets = m_effectInterface ? m_effectInterface->getAssetSystem() : nullptr;
    if (!assets) return RES_STATUS_FAILED;
    const std::string key = getExtTag();
    if (m_asset) {
        const int status = m_asset->getStatus();
        switch (status) {
            case AssetBase::STATUS_PENDING:
            case AssetBase::STATUS_LOADING:
                m_resourceStatus = RES_STATUS_LOADING;
                return m_resourceStatus;
            case AssetBase::STATUS_LOADED: {
                const int32_t type = m_asset->getType();
                if (type == AssetBase::TYPE_GROUP || type == AssetBase::TYPE_IMAGE) {
                    ResourceList resources;
                    const RenderResourceContext context = resourceContext();
                    if (ResourceLoaderFactory::loadResource(m_asset.get(), &context, resources)) {
                        m_resourceManager.appendResource(resources);
                        m_resourceStatus = RES_STATUS_READY;
                    } else {
                        m_resourceStatus = RES_STATUS_FAILED;
                    }
                } else {
                    m_resourceStatus = RES_STATUS_FAILED;
                }
                assets->cleanAsset(m_asset);
                return m_resourceStatus;
            }
            case AssetBase::STATUS_FAILED:
                VQE_LOGD("asset load error is %s ", key.c_str());
                m_resourceStatus = RES_STATUS_FAILED;
                assets->cleanAsset(m_asset);
                return m_resourceStatus;
            default:
                if (status > AssetBase::STATUS_UNLOADED) return m_resourceStatus;
                break;
        }
    }
    AssetRequest request(key);
    if (m_asset) assets->cleanAsset(m_asset);
    if (getAssetRequest(m_rootDir, request) && request.hasDesc()) {
        m_asset = assets->loadAsset(request, getSyncLoadAssets());
        m_resourceStatus = m_asset ? RES_STATUS_LOADING : RES_STATUS_FAILED;
    } else {
        m_resourceStatus = m_resourceStatus == RES_STATUS_LOADING ? RES_STATUS_READY : RES_STATUS_LOADING;
    }
    return m_resourceStatus;
}

}  // namespace VQE

namespace VQE {

bool VQEFilter::setUpBlendPass() {
    VRC::ProgramManager* programs = m_renderEngine->getProgramManager();
    if (!programs) return false;
    if (VRC::RenderPipeline* pipeline = getRenderPipeline()) pipeline->m_viewport = m_viewport;
    m_blendProgram = programs->getOrCreateProgram("blend_texture", kPassThroughVertexShader, kPassThroughFragmentShader);
    if (!m_blendProgram) return false;
    m_blendRenderState = new VRC::RenderState("");
    m_blendRenderState->m_program = m_blendProgram;
    m_blendRenderObject = VRC::RenderObject::create(kBlendPositions, 6, 3, nullptr, 0, kBlendUVs, 6, nullptr, 0,
                                                    nullptr, 0);
    return m_blendRenderObject.valid();
}

}  // namespace VQE
