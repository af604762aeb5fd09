#pragma once
// The face adapter: puts the face node ("face_0", fed by the blit) into the
// graph, turns the effects' face requirement into its parameters, and
// converts its result into algorithm_result_face_st, published in the frame
// bundle ("facedetect", and per pass "facedetect_0" / "facedetect_1") and
// posted on the bus with occluded faces left out.
//
// Used on the frame thread under the manager's result lock; it owns the
// record copies it keeps between frames.

#include <memory>
#include <string>

#include "effect/ZaskAlgorithm/ZaskAdapterBase.h"
#include "foundation/Thread/SharePtr.h"

struct algorithm_result_face_st;
struct algorithm_result_mouth_mask_info_st;

namespace VQE {

class ZaskFaceAdapter : public ZaskAdapterBase {
public:
    ZaskFaceAdapter();
    ~ZaskFaceAdapter() override;

    int getAdditionalResources(const char* const** out) override;
    Zask::GraphNode* getOrCreateNode(const VqeRequirement& requirement, Zask::Graph* graph) override;
    bool keepNodeAlive() override { return true; }
    bool isSameParams(const VqeAlgorithmArrayExtParam& a, const VqeAlgorithmArrayExtParam& b) override;
    bool checkParamDirty(const ZaskProcessInfo& processInfo, const ZaskRuntimeInfo& runtimeInfo) override;
    std::string getParamKey(const std::string& key) const override;
    algorithm_internal_result_st* makeOldResult() override;

    bool isNeedFaceMaskProcess() const { return m_isNeedFaceMaskProcess; }
    const algorithm_result_face_st* partBeautyResult() const { return m_faceResultPartBeauty.get(); }

protected:
    void _updateRequirement(Zask::GraphNode* node, RequirementUpdateContext& context) override;
    bool _zask2OldAlgorithmResult(ConversionContext& context) override;

private:
    // Two-pass operation: the first pass's faces are kept and handed to the
    // frame result on the second pass, where the face-part-beauty adapter
    // swaps them back in for the renderer (the second pass's faces stay
    // reachable in the other slot).
    void keepPassFaces(int32_t pass, const ConversionContext& context);

    std::unique_ptr<algorithm_result_mouth_mask_info_st> m_emptyMouthMask;
    std::unique_ptr<algorithm_result_face_st> m_filtered;
    std::unique_ptr<algorithm_result_face_st> m_faceResultPartBeauty;
    // The first pass's face buffer, held until the second pass hands it to
    // the frame result as the other pass's faces.
    LustrinEngine::SharePtr<Zask::ZaskBuffer> m_firstPassFaces;
    std::string m_configPath;
    bool m_isNeedFaceMaskProcess = false;
    bool m_warned = false;
};

// Registers the face adapter's creator (idempotent).
void registerZaskFaceAdapter();

}  // namespace VQE
