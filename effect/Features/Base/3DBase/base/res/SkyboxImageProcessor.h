#pragma once
// An image-sequence player for sky boxes: six faces, each a list of frame
// images, played with the base player's clock and range.  A frame is the
// cube map of the six faces' images at the frame's index, fetched from and
// queued on the image texture cache.
//
// Faces are expected to hold equally many frames; the frame count is the
// last face's.  A frame for which any face has no image, or a list of faces
// that is not six long, gives no cube (and queues nothing): no face is read
// past its end.  Frame thread only; decoding is the image cache's.

#include <string>
#include <vector>

#include "effect/Features/Base/ImageProcessor.h"

namespace VQE {

class SkyboxImageProcessor : public ImageProcessor {
public:
    static constexpr size_t kFaceCount = 6;

    SkyboxImageProcessor() = default;
    ~SkyboxImageProcessor() override = default;

    // Once only: later calls change nothing.  The image manager may be null
    // (no frames are then given).
    void initialize(const std::vector<std::vector<std::string>>& faces, float fps, ImageManager* imageManager);
    // The cube texture of the current frame (owned by the image cache), or null.
    VRC::Texture* getFrame(bool flag) override;
    void doPreloadFrame(double offset, double step) override;
    void doAnimEnd() override;

    const std::vector<std::vector<std::string>>& getFaces() const { return m_faces; }
    // The six paths of frame `index`, face 0 to face 5; empty when there are
    // not six faces or a face has no image at that index.
    std::vector<std::string> facePaths(int32_t index) const;

private:
    std::vector<std::vector<std::string>> m_faces;
};

}  // namespace VQE
