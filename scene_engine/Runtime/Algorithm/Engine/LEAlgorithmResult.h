#pragma once
// One pipeline's algorithm results for the frame in progress, as the scene
// engine sees them: the graph's buffers by result type (a later add of a type
// replaces the earlier one) and, when the graph names them, by execute index,
// graph name and node name.  The effect framework clears and fills it after
// every graph run; engine systems, features and scripts read it through the
// getters.  Filled and read on the frame thread, without a lock.
//
// A present type may hold a null buffer; readers treat it as absent.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "algorithm_graph/Base/AlgorithmResultType.h"
#include "algorithm_graph/Base/ZaskBuffer.h"
#include "foundation/Math/Matrix4x4f.h"
#include "foundation/Thread/SharePtr.h"
#include "scene_engine/Runtime/Algorithm/Engine/LEAlgorithmTypes.h"
#include "scene_engine/Runtime/Algorithm/Engine/ZaskBaseInterface.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/Object.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/RTTIType.h"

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

class Face106Interface;
class FaceExtraInterface;
class FaceMouthMaskInterface;
class FaceTeethMaskInterface;
class FaceFaceMaskInterface;
class FaceOcclusionInterface;
class FaceAttributeInterface;
class GazeEstimationInfoInterface;
class FacePetInfoInterface;
class FaceGanInfoInterface;
class FacePartBeautyInfoInterface;
class FacePartBeautyConfigInterface;
class TeethInfoInterface;
class LaughGanInfoInterface;
class FaceNewLandmarkInfoInterface;
class JointInfoInterface;
class JointV2InfoInterface;
class HandInfoInterface;
class HandMaskInfoInterface;
class SkeletonInfoInterface;
class ActionDetectInfoInterface;
class ActionRecognitionInfoInterface;
class FootInfoInterface;
class FootMaskInfoInterface;
class NailInfoInterface;
class NailKeyPointInfoInterface;
class WatchTryonInfoInterface;
class HairResultInterface;
class MattingResultInterface;
class SkyResultInterface;
class ClothesSegInfoInterface;
class BuildingSegInfoInterface;
class SceneNormalInfoInterface;
class HeadSegInfoInterface;
class GroundSegResultInterface;
class HandObjectSegInfoInterface;
class HdrNetInfoInterface;
class MangaInfoInterface;
class KavenoInfoInterface;
class ObjectTrackInfoInterface;
class FaceMeshConfigInterface;
class FaceMeshInfoInterface;
class HeadFittingInfoInterface;
class AvatarDriveInfoInterface;
class ObjectDetectInfoInterface;
class SceneRecogInfoInterface;
class SlamCircleInterface;
class SlamResultInterface;
class BlingResultInterface;
class MugResultInterface;
class TrackingArInfoInterface;
class AfterEffectInfoInterface;
class CatFaceInterface;
class ARScanInfoInterface;
class TarselInfoInterface;
class MemojiMatchMessageInterface;

// True for "" and for exactly "nil": what a script sends for an omitted name.
bool isEmpty(const std::string& name);

class LEAlgorithmResult : public Object {
    LTG_DECLARE_RTTI(LEAlgorithmResult)
public:
    // graph name -> node name -> result type -> value
    template <class T>
    using ByName = std::unordered_map<std::string, std::unordered_map<std::string, std::unordered_map<int, T>>>;

    LEAlgorithmResult() = default;

    // Stores the buffer (null too) under the type, replacing an earlier one.
    void addResult(int type, const SharePtr<Zask::ZaskBuffer>& buffer);
    void addResult(int type, Zask::ZaskBuffer* buffer) { addResult(type, SharePtr<Zask::ZaskBuffer>(buffer)); }
    // Execute index 0 or 1 only; the first add grows the by-name array to two entries.
    void addResultByName(const std::string& graphName, const std::string& nodeName, Zask::ZaskBuffer* buffer,
                         int executeIndex, int type);
    // The type is present, also with a null buffer.
    bool hasResult(int type) const { return m_results.count(type) != 0; }
    // The stored buffer of the type, or null.
    Zask::ZaskBuffer* getResult(int type) const;
    // Removes the type; its cached wrapper stays.
    void removeResult(int type) { m_results.erase(type); }
    // Empties the results, the by-name array and both wrapper caches.
    void clearResults();
    // The wrapper cached by name; null for an empty name or nothing cached.
    ZaskBaseInterface* getResultInterfaceByName(const std::string& graphName, const std::string& nodeName,
                                                int type) const;
    void setMaskDirty(bool dirty) { m_maskDirty = dirty; }
    bool isMaskDirty() const { return m_maskDirty; }
    size_t size() const { return m_results.size(); }
    const std::vector<ByName<SharePtr<Zask::ZaskBuffer>>>& getResultsByName() const { return m_resultsByName; }
    // The buffer a named node produced for the type, or null.
    Zask::ZaskBuffer* getResultByName(int executeIndex, const std::string& graphName, const std::string& nodeName,
                                      int type) const;

    // Typed views of the stored results for the adapters.  Each answers null
    // (or 0) when the type has no result of the expected kind or the index is
    // outside it.
    const Zask::ZaskBlitImage* getBlitImage() const;
    int32_t getFaceCount() const;
    // The fake-face result's records themselves (no views); null outside the list.
    int getFakeFaceCount() const;
    Zask::Face106* getFakeFaceBaseInfo(int index) const;
    Face106Interface* getFaceBaseInfo(int index) const;
    FaceExtraInterface* getFaceExtraInfo(int index) const;
    FaceMouthMaskInterface* getFaceMouthMask(int index) const;
    FaceTeethMaskInterface* getFaceTeethMask(int index) const;
    FaceFaceMaskInterface* getFaceFaceMask(int index) const;
    FaceOcclusionInterface* getFaceOcclusion(int index) const;
    int32_t getHandCount() const;
    HandInfoInterface* getHandInfo(int index) const;
    HandMaskInfoInterface* getHandMaskInfo() const;
    int32_t getFaceAttributeCount() const;
    FaceAttributeInterface* getFaceAttributeInfo(int index) const;
    int32_t getGazeEstimationCount() const;
    GazeEstimationInfoInterface* getGazeEstimationInfo(int index) const;
    int32_t getSkeletonCount() const;
    SkeletonInfoInterface* getSkeletonInfo(int index) const;
    bool getSkeletonIsExecuted() const;
    JointInfoInterface* getJointInfo() const;
    JointV2InfoInterface* getJointV2Info() const;
    int getActionDetectCount() const;
    ActionDetectInfoInterface* getActionDetectInfo(int index) const;
    int getActionRecognitionCount() const;
    ActionRecognitionInfoInterface* getActionRecognitionInfo(int index) const;
    bool getActionRecognitionIsExecuted() const;
    int getFootCount() const;
    FootInfoInterface* getFootInfo(int index) const;
    FootMaskInfoInterface* getFootMaskInfo() const;
    int getWatchTryonCount() const;
    WatchTryonInfoInterface* getWatchTryonInfo(int index) const;
    BlingResultInterface* getBlingInfo() const;
    int32_t getFacePetInfoCount() const;
    FacePetInfoInterface* getFacePetInfo(int index) const;
    // Cats only: the count, and the n-th cat among all pets.
    int getCatFacePetInfoCount() const;
    FacePetInfoInterface* getCatFacePetInfo(int n) const;
    HairResultInterface* getHairInfo() const;
    HdrNetInfoInterface* getHdrNetInfo() const;
    BuildingSegInfoInterface* getBuildingSegInfo() const;
    GroundSegResultInterface* getGroundSegInfo() const;
    int32_t getFaceGanInfoCount() const;
    FaceGanInfoInterface* getFaceGanInfo(int index) const;
    int32_t getFacePartBeautyInfoCount() const;
    FacePartBeautyInfoInterface* getFacePartBeautyInfo(int index) const;
    // The pass configuration (the adapter clears its new-result flag through
    // the view's record once it has posted the result).
    FacePartBeautyConfigInterface* getFacePartBeautyInfoConfig() const;
    // The face-part-beauty pass runs on the other pass's faces: exchanges
    // the face buffer with the one kept for the other pass (a missing one
    // counts as empty).
    void setOtherPassFaceBuffer(Zask::ZaskBuffer* buffer);
    void swapFaceBuffer();
    // The detected persons in order; null without an action-detection result.
    const std::vector<SharePtr<Zask::ActionDetectInfo>>* getActionDetectItems() const;
    int32_t getAvatarDriveCount() const;
    AvatarDriveInfoInterface* getAvatarDriveInfo(int index) const;
    int getFaceFittingCount() const;
    FaceMeshInfoInterface* getFaceMeshInfo(int index) const;
    FaceMeshConfigInterface* getFaceMeshConfig() const;
    int getHeadFittingInfoCount() const;
    HeadFittingInfoInterface* getHeadFittingInfo(int index) const;
    AfterEffectInfoInterface* getAfterEffectInfo() const;
    int getCatFaceCount() const;
    CatFaceInterface* getCatFace(int index) const;
    int getARScanInfoCount() const;
    ARScanInfoInterface* getARScanInfo(int index) const;
    int getTarselInfoCount() const;
    TarselInfoInterface* getTarselInfo(int index) const;
    // The code scan's factor; 0 when absent.
    float getTarselInfoFactor() const;
    // The match's features; null until the scan chose a result.  A completed
    // scan's message takes the chosen result's texts and colours first.
    MemojiMatchMessageInterface* getMemojiMatchMessage() const;
    // Constant answers: no saliency model, no car segmentation, no skin segmentation.
    int getSaliencyModelIndex() const { return -1; }
    int getCarSegInfoCount() const { return 0; }
    Object* getSkinSegInfo() const { return nullptr; }
    ClothesSegInfoInterface* getClothesSegInfo() const;
    // Segmentation, matting, recognition and detection results.
    int getHeadSegInfoCount() const;
    HeadSegInfoInterface* getHeadSegInfo(int index) const;
    // The matting node's result (the portrait against its background).
    MattingResultInterface* getBgInfo() const;
    MattingResultInterface* getVideoMattingInfo() const;
    SkyResultInterface* getSkyInfo() const;
    SceneNormalInfoInterface* getSceneNormalInfo() const;
    int getKavenoInfoCount() const;
    KavenoInfoInterface* getKavenoInfo(int index) const;
    // The hand-object result: its mask view (also while the mask record is
    // null) and its tracked objects; a null buffer is logged.
    HandObjectSegInfoInterface* getHandObjectSegInfo() const;
    int getObjectTrackInfoCount() const;
    ObjectTrackInfoInterface* getObjectTrackInfo(int index) const;
    int32_t getMugCount() const;
    MugResultInterface* getMugInfo(int index) const;
    NailInfoInterface* getNailInfo() const;
    int getNailKeyPointInfoCount() const;
    NailKeyPointInfoInterface* getNailKeyPointInfo(int index) const;
    int getObjectDetectInfoCount() const;
    ObjectDetectInfoInterface* getObjectDetectInfo(int index) const;
    // The first object's type; 0 when absent or empty.
    int getObjectDetectType() const;
    int getSceneRecogInfoCount() const;
    SceneRecogInfoInterface* getSceneRecogInfo(int index) const;
    // -1 when absent.
    int getSceneRecogInfoChoose() const;
    int32_t getTeethCount() const;
    TeethInfoInterface* getTeethInfo(int index) const;
    TrackingArInfoInterface* getTrackingArInfo() const;
    int getTrackingArStatus() const;
    int getTrackingArAccuracy() const;
    int getTrackingArObjectId() const;
    bool isTrackingArMirrored() const;
    Matrix4x4f getTrackingArTransform() const;
    Matrix4x4f getTrackingArProjection() const;
    SlamResultInterface* getSlamInfo() const;
    SlamCircleInterface* getSlamCircle() const;
    // The named node's SLAM view (cached by name); getSlamInfo for "nil", an
    // unknown node or a null buffer.
    SlamResultInterface* getSlamInfoByName(const std::string& nodeName) const;
    // The SLAM node's result; writable because the touch is marked handled.
    Zask::SlamResult* getSlamResult() const;
    int getLaughGanInfoCount() const;
    LaughGanInfoInterface* getLaughGanInfo(int index) const;
    int getFaceNewLandmarkInfoCount() const;
    FaceNewLandmarkInfoInterface* getFaceNewLandmarkInfo(int index) const;
    int getMangaInfoCount() const;
    MangaInfoInterface* getMangaInfo(int index) const;
    MangaInfoInterface* getBGMangaInfo() const;

protected:
    ~LEAlgorithmResult() override;

private:
    // The type's wrapper (made and cached on first use) in line with the
    // type's buffer; null when the type is absent or holds a null buffer.
    template <class Wrapper>
    Wrapper* wrapperOf(int type) const;

    std::unordered_map<int, SharePtr<Zask::ZaskBuffer>> m_results;
    std::vector<ByName<SharePtr<Zask::ZaskBuffer>>> m_resultsByName;
    // Getters are const to their readers but build and re-point views.
    mutable std::unordered_map<int, SharePtr<ZaskBaseInterface>> m_wrappers;
    mutable ByName<SharePtr<ZaskBaseInterface>> m_wrappersByName;
    bool m_maskDirty = true;
    SharePtr<Zask::ZaskBuffer> m_otherPassFace;
};

}  // namespace LustrinEngine
