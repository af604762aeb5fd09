// Count getters (read from the buffer, without a wrapper), the blit image,
// the two passes' face buffers and the records the adapters read directly.
#include "algorithm_graph/Algorithm/Action/ActionBuffer.h"
#include "algorithm_graph/Algorithm/AvatarDrive/AvatarDriveBuffer.h"
#include "algorithm_graph/Algorithm/Face/FaceBuffer.h"
#include "algorithm_graph/Algorithm/FaceAttr/FaceAttributeBuffer.h"
#include "algorithm_graph/Algorithm/FaceGan/FaceGanBuffer.h"
#include "algorithm_graph/Algorithm/FacePartBeauty/FacePartBeautyBuffer.h"
#include "algorithm_graph/Algorithm/FacePetDetect/FacePetDetectBuffer.h"
#include "algorithm_graph/Algorithm/GazeEstimation/GazeEstimationBuffer.h"
#include "algorithm_graph/Algorithm/Hand/HandBuffer.h"
#include "algorithm_graph/Algorithm/Mug/MugBuffer.h"
#include "algorithm_graph/Algorithm/Skeleton/SkeletonBuffer.h"
#include "algorithm_graph/Algorithm/TarnSlam/SlamBuffer.h"
#include "algorithm_graph/Algorithm/Teeth/TeethBuffer.h"
#include "algorithm_graph/Base/ZaskAlgorithmType.h"
#include "scene_engine/Runtime/Algorithm/Engine/LEAlgorithmResult.h"
#include "scene_engine/Runtime/Algorithm/Engine/ZaskBufferInterfaces.h"

namespace LustrinEngine {

const Zask::ZaskBlitImage* LEAlgorithmResult::getBlitImage() const {
    return dynamic_cast<const Zask::ZaskBlitImage*>(getResult(Zask::TEXTURE_BLIT));
}

int32_t LEAlgorithmResult::getFaceCount() const { return countOf(*this, ALGORITHM_FACE, &Zask::FaceBuffer::faces); }
int LEAlgorithmResult::getFakeFaceCount() const {
    return countOf(*this, ALGORITHM_FAKE_FACE, &Zask::FakeFaceBuffer::faces);
}
Zask::Face106* LEAlgorithmResult::getFakeFaceBaseInfo(int index) const {
    const auto* fake = dynamic_cast<const Zask::FakeFaceBuffer*>(getResult(ALGORITHM_FAKE_FACE));
    if (!fake || index < 0 || static_cast<size_t>(index) >= fake->faces.size()) return nullptr;
    return fake->faces[static_cast<size_t>(index)].get();
}
int32_t LEAlgorithmResult::getHandCount() const { return countOf(*this, ALGORITHM_HAND, &Zask::HandBuffer::hands); }
int32_t LEAlgorithmResult::getFaceAttributeCount() const {
    return countOf(*this, ALGORITHM_EXPRESSION_DETECT, &Zask::FaceAttributeBuffer::attributes);
}
int32_t LEAlgorithmResult::getGazeEstimationCount() const {
    return countOf(*this, ALGORITHM_GAZE_ESTIMATION, &Zask::GazeEstimationBuffer::infos);
}
int32_t LEAlgorithmResult::getSkeletonCount() const {
    return countOf(*this, ALGORITHM_SKELETON, &Zask::SkeletonBuffer::skeletons);
}
int32_t LEAlgorithmResult::getFacePetInfoCount() const {
    return countOf(*this, ALGORITHM_FACE_PET_DETECT, &Zask::FacePetDetectBuffer::pets);
}
int32_t LEAlgorithmResult::getFaceGanInfoCount() const {
    return countOf(*this, ALGORITHM_FACE_GAN, &Zask::FaceGanBuffer::faces);
}
int32_t LEAlgorithmResult::getAvatarDriveCount() const {
    return countOf(*this, ALGORITHM_AVATAR_DRIVE, &Zask::AvatarDriveBuffer::infos);
}
int32_t LEAlgorithmResult::getMugCount() const { return countOf(*this, ALGORITHM_MUG, &Zask::MugBuffer::mugs); }
int32_t LEAlgorithmResult::getTeethCount() const { return countOf(*this, ALGORITHM_TEETH, &Zask::TeethBuffer::faces); }
int32_t LEAlgorithmResult::getFacePartBeautyInfoCount() const {
    const auto* beauty = dynamic_cast<const Zask::FacePartBeautyBuffer*>(getResult(ALGORITHM_FACE_PART_BEAUTY));
    return beauty && beauty->info.get() ? static_cast<int32_t>(beauty->info->faces.size()) : 0;
}

void LEAlgorithmResult::setOtherPassFaceBuffer(Zask::ZaskBuffer* buffer) {
    m_otherPassFace = SharePtr<Zask::ZaskBuffer>(buffer);
}

void LEAlgorithmResult::swapFaceBuffer() {
    SharePtr<Zask::ZaskBuffer> current;
    auto found = m_results.find(ALGORITHM_FACE);
    if (found != m_results.end()) {
        current = found->second;
        m_results.erase(found);
    }
    if (m_otherPassFace.get()) m_results[ALGORITHM_FACE] = m_otherPassFace;
    m_otherPassFace = current;
}

const std::vector<SharePtr<Zask::ActionDetectInfo>>* LEAlgorithmResult::getActionDetectItems() const {
    const auto* actions = dynamic_cast<const Zask::ActionDetectBuffer*>(getResult(ALGORITHM_ACTION_DETECT));
    return actions ? &actions->actions : nullptr;
}

Zask::SlamResult* LEAlgorithmResult::getSlamResult() const {
    const auto* slam = dynamic_cast<const Zask::SlamBuffer*>(getResult(ALGORITHM_SLAM_TARN));
    return slam ? slam->result.get() : nullptr;
}

}  // namespace LustrinEngine
