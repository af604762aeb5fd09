#pragma once
// Face part beauty node (type 24): a feature vector per face, beauty scores
// of the face parts from it, and the distance of two faces: two faces of one
// image, or the first face of each of a pair of frames.  Extraction runs on
// one frame in 24; the frames between republish the last results.

#include <cstdint>
#include <memory>
#include <vector>

#include "algorithm_graph/Algorithm/FacePartBeauty/FacePartBeautyBuffer.h"
#include "algorithm_graph/Base/ZaskAlgorithm.h"
#include "vision/api/FaceTypes.h"

namespace vision {
struct AIFaceFeatureInfo;
}

namespace Zask {

class AlgorithmFacePartBeauty : public ZaskAlgorithm {
public:
    explicit AlgorithmFacePartBeauty(ZaskApplication* application);

protected:
    ~AlgorithmFacePartBeauty() override;

    int32_t _doLoadModel(ZaskAlgorithmModel& model) override;
    uint32_t _doInit() override;
    uint32_t _doDestroy() override;
    uint32_t _doExecute(ZaskAlgorithmNodeContext& context) override;

private:
    // One image as an extraction reads it.  Saved images of a pair own
    // copies of their pixels and face record: the blit image and the face
    // buffers are overwritten by the next frame.
    struct Image {
        const uint8_t* pixels = nullptr;
        int32_t width = 0;
        int32_t height = 0;
        int32_t stride = 0;
        int32_t format = 0;
        const AIFaceInfo* faces = nullptr;
        std::vector<uint8_t> ownPixels;
        AIFaceInfo ownFaces{};
        void keepCopy(const Image& from);
        int32_t faceCount() const;
    };

    // Extracts one image into `out`; the module's code.
    int32_t extract(const Image& image, int32_t rotation, vision::AIFaceFeatureInfo& out);
    void extractSingle(const Image& image, bool pair, int32_t rotation);
    // Both saved images, compared by their first faces.
    void extractPair();
    void recordFaces(int32_t imageFaceCount, bool pair, const vision::AIFaceFeatureInfo& result);
    void fillInfo(FacePartBeautyFace& info, const float* feature);
    void publish(FacePartBeautyBuffer& buffer);

    int32_t m_frameCounter = 0;
    int32_t m_lastFaceCount = 0;
    int32_t m_imageWidth = 0;
    int32_t m_imageHeight = 0;
    int32_t m_faceIds[2] = {-1, -1};
    // The saved images of a pair; their buffers are reused from pair to pair.
    Image m_first;
    Image m_second;
    bool m_hasFirst = false;
    bool m_hasSecond = false;
    LustrinEngine::SharePtr<ZaskBuffer> m_firstFaces;
    Image m_current;
    LustrinEngine::SharePtr<FacePartBeautyInfo> m_config;
    std::vector<FacePartBeautyFace> m_infos;
    // Extraction results; large, so kept off the stack.
    std::unique_ptr<vision::AIFaceFeatureInfo> m_features[2];
};

}  // namespace Zask
