#pragma once
// The chain node of the hair colour feature.  The frame's hair result
// ("haircolor") gives a full-frame alpha mask (a texture, or bytes uploaded
// every frame), the hair's box and a shading value.  One quad over the box
// mixes each hair pixel with the fill (a solid colour or a colour template)
// and then re-applies the pixel's own lightness, so the hair keeps its
// shading.  Where the mask is 0 the output is the input; outside the box the
// chain's copy of the input stays.
//
// In the face-following mode the template is laid out from the first face:
// anchored on its nose, turned with its roll, sized by the distance between
// its eyes (wider as it turns away) and, with stretchY, fitted to the box's
// height.  Face-derived values are smoothed over the last five frames per
// face id; the smoothing of faces that left the frame is dropped.
// Frame thread only.

#include <cstdint>
#include <deque>
#include <map>
#include <vector>

#include "effect/Features/Base/VQEImageProcessFilter.h"
#include "render_core/core/Vec2.h"
#include "render_core/core/Vec3.h"

struct AIFaceInfoBase;
struct algorithm_result_hair_color_st;

namespace VQE {

struct vqe_hair_color_fill_st;

class HairColorFilter : public VQEImageProcessFilter {
public:
    static constexpr const char* TYPE_NAME = "HairColor";
    static constexpr int kVectorSmoothers = 5;
    static constexpr int kFloatSmoothers = 4;

    // The running average of the last `capacity` samples, oldest first,
    // each newer sample pulling it by `alpha`.
    template <class T>
    struct ExponentialSmoothData {
        int capacity = 5;
        float alpha = 0.4f;
        std::deque<T> samples;

        void add(const T& sample) {
            if (static_cast<int>(samples.size()) >= capacity) samples.pop_front();
            samples.push_back(sample);
        }
        T getAverage() const {
            if (samples.empty()) return T();
            T average = samples.front();
            for (size_t i = 1; i < samples.size(); ++i) average = average * (1.f - alpha) + samples[i] * alpha;
            return average;
        }
    };

    // The four corners of a quad, in the quad's vertex order.
    struct QuadUV {
        VRC::Vec2 corner[4];
    };

    HairColorFilter();
    ~HairColorFilter() override;

    const char* getClassName() const override { return "HairColorFilter"; }
    int32_t checkResExistOrLoaded() override { return 256; }
    void initialize() override;
    bool draw(VRC::CBundle& bundle) override;
    // The package cannot change whether the chain copies the input here.
    void setParam(vqe_protocol_param_st* param) override;

    // Template coordinates of the corners for a mask rotation (0..3; other
    // values count as 0) over u in [a, b] and v in [c, d].
    static QuadUV getUV(int rotation, float a, float b, float c, float d);
    // The eye vector of the layout: turned by roll, scaled to 20 / width,
    // and enlarged as the face turns away beyond 20 degrees of yaw.
    static VRC::Vec2 layoutEyeVector(const VRC::Vec2& eye, float rollDegrees, float yawDegrees, float width);
    static bool isPowerOfTwo(unsigned x) { return (x & (x - 1)) == 0; }
    static VRC::Vec3 toVec3(const VRC::Vec2& p) { return VRC::Vec3(p.x, p.y, 0.f); }

    // The face-following quad of `face` over the hair box (positions in
    // [0, 1] of the frame); false when the layout cannot be formed.
    bool getVertices(std::vector<VRC::Vec3>& positions, std::vector<unsigned short>& indices,
                     std::vector<VRC::Vec2>& uvs, const AIFaceInfoBase& face,
                     const algorithm_result_hair_color_st& hair);

    // Face ids that hold smoothers.
    std::vector<int> smoothedFaceIds() const;
    float getStrength() const { return m_strength; }
    bool fillUsable() const { return m_fillUsable; }

    static const char* vertexShader();
    static const char* fragmentShader();

private:
    // The mask texture for this frame, or null when there is none to draw with.
    VRC::Texture* updateMask(const algorithm_result_hair_color_st& hair);
    void dropDepartedFaces(const int32_t* ids, int count);

    float m_strength = 0.5f;
    bool m_followFace = false;
    bool m_stretchY = false;
    std::map<int, std::vector<ExponentialSmoothData<VRC::Vec3>>> m_vectorSmoothers;
    std::map<int, std::vector<ExponentialSmoothData<float>>> m_floatSmoothers;
    VRC::SharePtr<VRC::Texture> m_templateTexture;
    VRC::SharePtr<VRC::Texture> m_maskTexture;
    bool m_fillUsable = false;
    bool m_maskWrapped = false;
    // The last GL name refused as a mask texture (logged once).
    int m_refusedMaskName = 0;
    bool m_maskSamplerAdded = false;
    bool m_warnedNoFill = false;
};

}  // namespace VQE
