#pragma once
// The scene engine's view of one pipeline's graph results: one buffer per
// algorithm type (the blit image under 3) and the buffers of effect-graph
// nodes by graph and node name.  Adapters add typed getters over the stored
// buffers.  Filled and read on the frame thread.

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "algorithm_graph/Base/AlgorithmResultType.h"
#include "algorithm_graph/Base/ZaskBuffer.h"
#include "foundation/Thread/SharePtr.h"

namespace Zask {
class Face106;
class FaceExtra;
class FaceMaskRecord;
class FaceOcclusion;
class HandInfo;
class FaceAttribute;
class GazeEstimationInfo;
class HandMaskInfo;
class ZaskBlitImage;
class SkeletonInfo;
class JointInfo;
class JointV2Info;
class BlingResult;
class FacePetInfo;
class HairResult;
class FaceGanInfo;
class HdrNetInfo;
class BuildingSegInfo;
class GroundSegResult;
class FacePartBeautyInfo;
struct FacePartBeautyFace;
class ActionDetectInfo;
class AvatarDriveInfo;
class ClothesSegInfo;
class HeadSegInfo;
class MattingResult;
class SkyResult;
class SceneNormalInfo;
class MugResult;
class NailInfo;
class NailKeyPointInfo;
class ObjectDetectInfo;
class SceneRecogInfo;
class TeethInfo;
class TrackingArInfo;
class SlamResult;
class LaughGanInfo;
class MangaInfo;
}  // namespace Zask

namespace LustrinEngine {

class LEAlgorithmManager;

class LEAlgorithmResult {
public:
    struct NamedResult {
        SharePtr<Zask::ZaskBuffer> buffer;
        int32_t executeIndex = 0;
        Zask::AlgorithmResultType resultType = Zask::RESULT_INVALID;
    };

    explicit LEAlgorithmResult(LEAlgorithmManager* owner = nullptr) : m_owner(owner) {}

    bool hasResult(int32_t type) const { return m_results.count(type) != 0; }
    // A null buffer stores nothing.
    void addResult(int32_t key, Zask::ZaskBuffer* buffer);
    void addResultByName(const std::string& graphName, const std::string& nodeName, Zask::ZaskBuffer* buffer,
                         int32_t executeIndex, Zask::AlgorithmResultType resultType);
    void clearResults();
    // Drops the buffer stored under the type; true when one was stored.
    bool removeResult(int32_t type) { return m_results.erase(type) != 0; }
    // The stored buffer of the type, or null.
    Zask::ZaskBuffer* getResult(int32_t type) const;
    const NamedResult* getResultByName(const std::string& graphName, const std::string& nodeName) const;
    size_t size() const { return m_results.size(); }

    // Typed views of the stored results for the adapters.  Each answers null
    // (or 0) when the type has no result of the expected kind or the index is
    // outside it.
    const Zask::ZaskBlitImage* getBlitImage() const;
    int32_t getFaceCount() const;
    const Zask::Face106* getFaceBaseInfo(int32_t index) const;
    // Null when the face node produced no extra landmarks.
    const Zask::FaceExtra* getFaceExtraInfo(int32_t index) const;
    // Null when the face has no mask of the kind this frame (size 0).
    const Zask::FaceMaskRecord* getFaceMouthMask(int32_t index) const;
    const Zask::FaceMaskRecord* getFaceTeethMask(int32_t index) const;
    const Zask::FaceMaskRecord* getFaceFaceMask(int32_t index) const;
    const Zask::FaceOcclusion* getFaceOcclusion(int32_t index) const;
    int32_t getHandCount() const;
    const Zask::HandInfo* getHandInfo(int32_t index) const;
    const Zask::HandMaskInfo* getHandMaskInfo() const;
    int32_t getFaceAttributeCount() const;
    const Zask::FaceAttribute* getFaceAttributeInfo(int32_t index) const;
    int32_t getGazeEstimationCount() const;
    const Zask::GazeEstimationInfo* getGazeEstimationInfo(int32_t index) const;
    int32_t getSkeletonCount() const;
    const Zask::SkeletonInfo* getSkeletonInfo(int32_t index) const;
    const Zask::JointInfo* getJointInfo() const;
    const Zask::JointV2Info* getJointV2Info() const;
    const Zask::BlingResult* getBlingResult() const;
    int32_t getFacePetInfoCount() const;
    const Zask::FacePetInfo* getFacePetInfo(int32_t index) const;
    const Zask::HairResult* getHairInfo() const;
    const Zask::HdrNetInfo* getHdrNetInfo() const;
    const Zask::BuildingSegInfo* getBuildingSegInfo() const;
    const Zask::GroundSegResult* getGroundSegInfo() const;
    int32_t getFaceGanInfoCount() const;
    const Zask::FaceGanInfo* getFaceGanInfo(int32_t index) const;
    int32_t getFacePartBeautyInfoCount() const;
    const Zask::FacePartBeautyFace* getFacePartBeautyInfo(int32_t index) const;
    // The pass configuration; writable because the adapter clears its
    // new-result flag once it has posted the result.
    Zask::FacePartBeautyInfo* getFacePartBeautyInfoConfig() const;
    // The face-part-beauty pass runs on the other pass's faces: exchanges
    // the face buffer with the one kept for the other pass (a missing one
    // counts as empty).
    void setOtherPassFaceBuffer(Zask::ZaskBuffer* buffer);
    void swapFaceBuffer();
    // The detected persons in order; null without an action-detection result.
    const std::vector<SharePtr<Zask::ActionDetectInfo>>* getActionDetectItems() const;
    int32_t getAvatarDriveCount() const;
    const Zask::AvatarDriveInfo* getAvatarDriveInfo(int32_t index) const;
    const Zask::ClothesSegInfo* getClothesSegInfo() const;
    // Segmentation, matting, recognition and detection results.
    int32_t getHeadSegCount() const;
    const Zask::HeadSegInfo* getHeadSegInfo(int32_t index) const;
    // The matting node's result (the portrait against its background).
    const Zask::MattingResult* getBgInfo() const;
    const Zask::MattingResult* getVideoMattingInfo() const;
    const Zask::SkyResult* getSkyInfo() const;
    const Zask::SceneNormalInfo* getSceneNormalInfo() const;
    int32_t getMugCount() const;
    const Zask::MugResult* getMugInfo(int32_t index) const;
    const Zask::NailInfo* getNailInfo() const;
    int32_t getNailKeyPointCount() const;
    const Zask::NailKeyPointInfo* getNailKeyPointInfo(int32_t index) const;
    int32_t getObjectDetectCount() const;
    const Zask::ObjectDetectInfo* getObjectDetectInfo(int32_t index) const;
    int32_t getSceneRecogCount() const;
    const Zask::SceneRecogInfo* getSceneRecogInfo(int32_t index) const;
    int32_t getSceneRecogInfoChoose() const;
    int32_t getTeethCount() const;
    const Zask::TeethInfo* getTeethInfo(int32_t index) const;
    const Zask::TrackingArInfo* getTrackingArInfo() const;
    // The SLAM node's result; writable because the touch is marked handled.
    Zask::SlamResult* getSlamResult() const;
    int32_t getLaughGanCount() const;
    const Zask::LaughGanInfo* getLaughGanInfo(int32_t index) const;
    int32_t getMangaCount() const;
    const Zask::MangaInfo* getMangaInfo(int32_t index) const;
    const Zask::MangaInfo* getBGMangaInfo() const;

private:
    LEAlgorithmManager* m_owner;
    std::unordered_map<int32_t, SharePtr<Zask::ZaskBuffer>> m_results;
    SharePtr<Zask::ZaskBuffer> m_otherPassFace;
    std::map<std::pair<std::string, std::string>, NamedResult> m_named;
};

}  // namespace LustrinEngine
