// Typed getters of the frame's blit, face and hand results.
#include "algorithm_graph/Algorithm/Action/ActionBuffer.h"
#include "algorithm_graph/Algorithm/AvatarDrive/AvatarDriveBuffer.h"
#include "algorithm_graph/Algorithm/Bling/BlingBuffer.h"
#include "algorithm_graph/Algorithm/ClothesSeg/ClothesSegBuffer.h"
#include "algorithm_graph/Algorithm/Face/FaceBuffer.h"
#include "algorithm_graph/Algorithm/FacePetDetect/FacePetDetectBuffer.h"
#include "algorithm_graph/Algorithm/FaceAttr/FaceAttributeBuffer.h"
#include "algorithm_graph/Algorithm/FaceGan/FaceGanBuffer.h"
#include "algorithm_graph/Algorithm/FacePartBeauty/FacePartBeautyBuffer.h"
#include "algorithm_graph/Algorithm/HairColor/HairColorBuffer.h"
#include "algorithm_graph/Algorithm/HdrNet/HdrNetBuffer.h"
#include "algorithm_graph/Algorithm/BuildingSeg/BuildingSegBuffer.h"
#include "algorithm_graph/Algorithm/GroundSeg/GroundSegBuffer.h"
#include "algorithm_graph/Algorithm/GazeEstimation/GazeEstimationBuffer.h"
#include "algorithm_graph/Algorithm/Hand/HandBuffer.h"
#include "algorithm_graph/Algorithm/Joints/JointsBuffer.h"
#include "algorithm_graph/Algorithm/Skeleton/SkeletonBuffer.h"
#include "algorithm_graph/Base/ZaskAlgorithmType.h"
#include "algorithm_graph/Base/ZaskBuffer.h"
#include "scene_engine/Runtime/Algorithm/Engine/LEAlgorithmResult.h"

namespace LustrinEngine {

namespace {

template <class Record>
const Record* at(const std::vector<SharePtr<Record>>& records, int32_t index) {
    if (index < 0 || static_cast<size_t>(index) >= records.size()) return nullptr;
    return records[static_cast<size_t>(index)].get();
}

}  // namespace

const Zask::ZaskBlitImage* LEAlgorithmResult::getBlitImage() const {
    return dynamic_cast<const Zask::ZaskBlitImage*>(getResult(Zask::TEXTURE_BLIT));
}

static const Zask::FaceBuffer* faceBuffer(const LEAlgorithmResult& result) {
    return dynamic_cast<const Zask::FaceBuffer*>(result.getResult(Zask::FACE));
}

int32_t LEAlgorithmResult::getFaceCount() const {
    const Zask::FaceBuffer* faces = faceBuffer(*this);
    return faces ? static_cast<int32_t>(faces->faces.size()) : 0;
}

static const Zask::HandBuffer* handBuffer(const LEAlgorithmResult& result) {
    return dynamic_cast<const Zask::HandBuffer*>(result.getResult(Zask::HAND));
}

int32_t LEAlgorithmResult::getHandCount() const {
    const Zask::HandBuffer* buffer = handBuffer(*this);
    return buffer ? static_cast<int32_t>(buffer->hands.size()) : 0;
}

static const Zask::FaceAttributeBuffer* attributeBuffer(const LEAlgorithmResult& result) {
    return dynamic_cast<const Zask::FaceAttributeBuffer*>(result.getResult(Zask::EXPRESSION_DETECT));
}

int32_t LEAlgorithmResult::getFaceAttributeCount() const {
    const Zask::FaceAttributeBuffer* attributes = attributeBuffer(*this);
    return attributes ? static_cast<int32_t>(attributes->attributes.size()) : 0;
}

static const Zask::GazeEstimationBuffer* gazeBuffer(const LEAlgorithmResult& result) {
    return dynamic_cast<const Zask::GazeEstimationBuffer*>(result.getResult(Zask::GAZE_ESTIMATION));
}

int32_t LEAlgorithmResult::getGazeEstimationCount() const {
    const Zask::GazeEstimationBuffer* gaze = gazeBuffer(*this);
    return gaze ? static_cast<int32_t>(gaze->infos.size()) : 0;
}

static const Zask::SkeletonBuffer* skeletonBuffer(const LEAlgorithmResult& result) {
    return dynamic_cast<const Zask::SkeletonBuffer*>(result.getResult(Zask::SKELETON));
}

int32_t LEAlgorithmResult::getSkeletonCount() const {
    const Zask::SkeletonBuffer* skeletons = skeletonBuffer(*this);
    return skeletons ? static_cast<int32_t>(skeletons->skeletons.size()) : 0;
}

int32_t LEAlgorithmResult::getFacePetInfoCount() const {
    const auto* pets = dynamic_cast<const Zask::FacePetDetectBuffer*>(getResult(Zask::FACE_PET_DETECT));
    return pets ? static_cast<int32_t>(pets->pets.size()) : 0;
}

static const Zask::FaceGanBuffer* faceGanBuffer(const LEAlgorithmResult& result) {
    return dynamic_cast<const Zask::FaceGanBuffer*>(result.getResult(Zask::FACE_GAN));
}

int32_t LEAlgorithmResult::getFaceGanInfoCount() const {
    const Zask::FaceGanBuffer* faces = faceGanBuffer(*this);
    return faces ? static_cast<int32_t>(faces->faces.size()) : 0;
}

int32_t LEAlgorithmResult::getFacePartBeautyInfoCount() const {
    const auto* beauty = dynamic_cast<const Zask::FacePartBeautyBuffer*>(getResult(Zask::FACE_PART_BEAUTY));
    return beauty && beauty->info.get() ? static_cast<int32_t>(beauty->info->faces.size()) : 0;
}

void LEAlgorithmResult::setOtherPassFaceBuffer(Zask::ZaskBuffer* buffer) {
    m_otherPassFace = SharePtr<Zask::ZaskBuffer>(buffer);
}

void LEAlgorithmResult::swapFaceBuffer() {
    SharePtr<Zask::ZaskBuffer> current;
    auto found = m_results.find(Zask::FACE);
    if (found != m_results.end()) {
        current = found->second;
        m_results.erase(found);
    }
    if (m_otherPassFace.get()) m_results[Zask::FACE] = m_otherPassFace;
    m_otherPassFace = current;
}

const std::vector<SharePtr<Zask::ActionDetectInfo>>* LEAlgorithmResult::getActionDetectItems() const {
    const auto* actions = dynamic_cast<const Zask::ActionDetectBuffer*>(getResult(Zask::ACTION_DETECT));
    return actions ? &actions->actions : nullptr;
}

static const Zask::AvatarDriveBuffer* avatarBuffer(const LEAlgorithmResult& result) {
    return dynamic_cast<const Zask::AvatarDriveBuffer*>(result.getResult(Zask::AVATAR_DRIVE));
}

int32_t LEAlgorithmResult::getAvatarDriveCount() const {
    const Zask::AvatarDriveBuffer* avatars = avatarBuffer(*this);
    return avatars ? static_cast<int32_t>(avatars->infos.size()) : 0;
}

}  // namespace LustrinEngine
