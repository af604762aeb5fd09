#include "effect/effect_framework/algorithm/AlgorithmFrameTask.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cstring>

#include "effect/effect_framework/algorithm/AlgorithmInterface.h"
#include "effect/effect_framework/algorithm/AlgorithmPreProcessConfig.h"
#include "effect/effect_framework/algorithm/AlgorithmSystem.h"
#include "render_core/core/CBundle.h"

namespace VQE {

AlgorithmFrameTask::~AlgorithmFrameTask() {
    reset();
    m_gray = nullptr;
}

bool AlgorithmFrameTask::setParam(int32_t id, const VqeRequirement& requirement, uint32_t displayWidth,
                                  uint32_t displayHeight, int32_t resultSlot) {
    m_id = id;
    m_requirement = requirement;
    m_displayWidth = displayWidth;
    m_displayHeight = displayHeight;
    m_resultSlot = resultSlot;
    return true;
}

void AlgorithmFrameTask::setResult(const std::string& key, std::unique_ptr<algorithm_internal_result_st> result) {
    std::unique_ptr<algorithm_internal_result_st>& slot = m_results[key];
    slot = std::move(result);
    if (m_pipeline && m_bundle) m_bundle->SetHandle(key, slot.get());
    m_executed = true;
}

void AlgorithmFrameTask::reset() {
    m_id = -1;
    m_resultSlot = -1;
    m_requirement = VqeRequirement();
    m_pipeline = false;
    m_results.clear();
    m_image = nullptr;
    m_flipped = nullptr;
    m_preprocessed = nullptr;
    m_inputImage = nullptr;
    m_readBackUtils = nullptr;
}

namespace {

// Per-frame bundle keys, made once (longer ones would allocate on every lookup).
const std::string kForwardKey("device_rotation_forward");
const std::string kInputBufferKey("ALGORITHM_INPUT_BUFFER");
const std::string kOrientationKey("frame_device_orientation");

bool hasOtherThanSlam(const VqeRequirement& requirement) {
    std::bitset<128> rest = requirement.algorithmReq;
    rest.reset(3);
    rest.reset(17);
    return rest.any();
}

// The centre region of `gray`'s size of the RGBA image, converted to gray.
void centreToGray(const uint8_t* rgba, int width, int height, int bytesPerRow, CpuImageBuffer& gray) {
    const int x = (width - gray.width) / 2;
    const int y = (height - gray.height) / 2;
    cv::Mat source(height, width, CV_8UC4, const_cast<uint8_t*>(rgba), static_cast<size_t>(bytesPerRow));
    cv::Mat target(gray.height, gray.width, CV_8UC1, gray.data);
    cv::cvtColor(source(cv::Rect(x, y, gray.width, gray.height)), target, cv::COLOR_RGBA2GRAY);
}

}  // namespace

void AlgorithmFrameTask::allocateImageBuffer(int32_t width, int32_t height, int32_t rotation, float scaleX,
                                             float scaleY) {
    if (!m_system) return;
    int32_t grayWidth = 0;
    int32_t grayHeight = 0;
    if (m_requirement.hasAlgorithm(3) || m_requirement.hasAlgorithm(17)) {
        const int orientation = m_bundle ? m_bundle->GetInt(kOrientationKey) : 0;
        const AlgorithmPreProcessConfig& slamSize = AlgorithmPreProcessConfig::SLAM;
        const bool landscape = orientation == 1 || orientation == 3;
        grayWidth = landscape ? slamSize.height : slamSize.width;
        grayHeight = landscape ? slamSize.width : slamSize.height;
        m_gray = m_system->allocateImageBuffer(grayWidth, grayHeight, rotation, 4,
                                               static_cast<float>(m_displayWidth) / grayWidth,
                                               static_cast<float>(m_displayHeight) / grayHeight);
        if (m_gray) m_gray->equalizeScales = true;
        if (!m_system->slamCoexist()) {
            m_image = nullptr;
            return;
        }
    } else {
        m_gray = nullptr;
    }
    if (hasOtherThanSlam(m_requirement) && m_gray) {
        width = std::max(width, grayWidth);
        height = std::max(height, grayHeight);
    }
    m_image = m_system->allocateImageBuffer(width, height, rotation, 0, scaleX, scaleY);
    if (m_image) m_image->equalizeScales = false;
    if (m_bundle) m_bundle->SetHandle(kInputBufferKey, m_image.get());
}

void AlgorithmFrameTask::preProcessImageBuffer(uint32_t textureId) {
    if (!m_system) return;
    if (m_image) m_system->preProcessTextureToBuffer(textureId, m_image.get(), m_readBackUtils);
    if (!m_gray) return;
    if (m_image && m_image->width >= m_gray->width && m_image->height >= m_gray->height) {
        centreToGray(m_image->data, m_image->width, m_image->height, m_image->width * 4, *m_gray);
    } else if (!m_image) {
        m_system->preProcessTextureToBuffer(textureId, m_gray.get(), m_readBackUtils);
    }
}

void AlgorithmFrameTask::setLustrinImageBufferData(const GraphBlitImage& blit) {
    if (!blit.pixels || blit.width < 1 || blit.height < 1) return;
    if (m_gray) {
        if (blit.pixelFormat == 4 && blit.width == m_gray->width && blit.height == m_gray->height &&
            blit.bytesPerRow >= blit.width) {
            // Row by row: a graph row may be wider than the pool buffer's.
            for (int row = 0; row < blit.height; ++row)
                std::memcpy(m_gray->data + static_cast<size_t>(row) * m_gray->width,
                            blit.pixels + static_cast<size_t>(row) * blit.bytesPerRow, static_cast<size_t>(blit.width));
        } else if (blit.pixelFormat == 0 && blit.width >= m_gray->width && blit.height >= m_gray->height &&
                   blit.bytesPerRow >= blit.width * 4) {
            centreToGray(blit.pixels, blit.width, blit.height, blit.bytesPerRow, *m_gray);
        }
    }
    if (m_image && blit.pixelFormat == 0 && blit.width == m_image->width && blit.height == m_image->height &&
        blit.bytesPerRow >= blit.width * 4) {
        const size_t rowBytes = static_cast<size_t>(blit.width) * 4;
        for (int row = 0; row < blit.height; ++row)
            std::memcpy(m_image->data + row * rowBytes, blit.pixels + static_cast<size_t>(row) * blit.bytesPerRow,
                        rowBytes);
    }
}

CpuImageBuffer* AlgorithmFrameTask::getImageBuffer(bool flipped) {
    if (!flipped) return m_image.get();
    if (!m_flipped && m_image) m_flipped = AlgorithmSystem::filpImageBuffer(m_image.get(), 1);
    return m_flipped.get();
}

void AlgorithmFrameTask::doExecute(EffectInterface* effect, VRC::CBundle* bundle) {
    if (!m_system) return;
    const bool forward = m_bundle && m_bundle->GetBool(kForwardKey);
    const bool slam = m_requirement.hasAlgorithm(3) || m_requirement.hasAlgorithm(17);
    for (int bit = 0; bit < 128; ++bit) {
        if (!m_requirement.hasAlgorithm(bit)) continue;
        AlgorithmBits key;
        key.set(bit);
        AlgorithmInterface* wrapper = m_system->getAlgorithm(key);
        if (!wrapper) continue;
        CpuImageBuffer* image = nullptr;
        if (bit == 82) {
            image = bundle ? static_cast<CpuImageBuffer*>(bundle->GetHandle("video_scaled_src_0")) : nullptr;
            if (!image) continue;
        } else if (m_inputImage) {
            image = m_inputImage;
        } else if (bit == 3 || bit == 17) {
            image = m_gray.get();
            if (!image) continue;
        } else if ((bit == 71 || bit == 77) && m_preprocessed && wrapper->isAlgorithmUsePreprocessedBuffer()) {
            image = m_preprocessed.get();
        } else {
            if (!m_image) continue;
            if (slam && !m_system->slamCoexist()) continue;
            image = getImageBuffer(!forward && !wrapper->isSupportFrontFacing());
            if (!image) continue;
        }
        wrapper->processTask(this, effect, image);
    }
    for (CpuImageBuffer* used : {m_image.get(), m_flipped.get(), m_gray.get()}) {
        if (used && used->inUseCount > 0) --used->inUseCount;
    }
}

}  // namespace VQE
