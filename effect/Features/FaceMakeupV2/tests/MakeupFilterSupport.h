#pragma once
// The makeup filter on a real render engine: a package parsed and built, a
// frame uploaded, detection records made by hand, and a recording part that
// stands in for the part classes under test.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "effect/Features/FaceMakeupV2/filter/FaceMakeupV2Filter.h"
#include "effect/Features/FaceMakeupV2/filter/MakeupBaseV2Filter.h"
#include "effect/Features/FaceMakeupV2/filter/MakeupPartFactory.h"
#include "effect/Features/FaceMakeupV2/param/FaceBaseV2Param.h"
#include "effect/Features/FaceMakeupV2/parser/FaceMakeupV2Parser.h"
#include "effect/Features/FaceMakeupV2/tests/AstronautFixture.h"
#include "effect/Features/FaceMakeupV2/tests/MakeupPackageSupport.h"
#include "effect/effect_framework/algorithm/AlgorithmResultExpression.h"
#include "effect/effect_framework/algorithm/AlgorithmResultFace.h"
#include "effect/effect_framework/protocol/EffectInterface.h"
#include "effect/effect_framework/protocol/tests/GlChainTestSupport.h"
#include "render_core/core/CBundle.h"

namespace makeup_test {

// Draws nothing; records what the makeup filter handed it.  A draw "writes"
// the output (so the buffer is swapped) unless told otherwise.
class RecordingPart : public VQE::MakeupBaseV2Filter {
public:
    bool initialize(const VRC::CBundle&, const VQE::MakeupV2::makeup_base_param*, VQE::FaceBaseV2Param*) override {
        m_isInit = true;
        return true;
    }
    bool draw(const VRC::CBundle&, const VQE::MakeupV2::makeup_base_param*, VQE::FaceBaseV2Param* face,
              VQE::BufferedTextureV2*, int faceIndex) override {
        m_isInit = true;
        drawnFaces.push_back(faceIndex);
        models.push_back(face);
        return writes;
    }
    using VQE::MakeupBaseV2Filter::draw;
    bool getIntensityIsZeroFlag(int, int) override { return false; }
    bool checkExclusiveFlag(int) override { return false; }
    VRC::Texture* firstTexture() const { return m_firstTexture.get(); }

    std::vector<int> drawnFaces;
    std::vector<VQE::FaceBaseV2Param*> models;
    bool writes = true;
};

inline void registerRecordingParts() {
    for (VQE::MakeupPartType t : {VQE::MAKEUP_PART_LIPS_V2, VQE::MAKEUP_PART_LIPS_V4, VQE::MAKEUP_PART_LIPS_KEYPOINT,
                                  VQE::MAKEUP_PART_PUPIL, VQE::MAKEUP_PART_MASK})
        VQE::MakeupV2::registerMakeupPart(t, [] { return new RecordingPart(); });
}

class StubEffect : public VQE::EffectInterface {
public:
    VQE::RenderCache* getRenderCache() override { return nullptr; }
    bool getMaleMakeupState() override { return male; }
    bool male = false;
};

// The detection records of one frame; faces are the astronaut's landmarks
// shifted by 8 pixels per face index, with every extra contour present.
struct Detections {
    algorithm_result_face_st faces;
    algorithm_result_mouth_mask_info_st masks;
    vqe_face_expression_st attributes;

    Detections(const std::vector<VRC::Vec2>& landmarks, int count, int width, int height) {
        faces.face_info.face_count = count;
        faces.image_width = width;
        faces.image_height = height;
        for (int f = 0; f < count; ++f) {
            AIFaceInfoBase& base = faces.face_info.base_infos[f];
            for (size_t i = 0; i < 106 && i < landmarks.size(); ++i) {
                base.points_array[i].x = landmarks[i].x + 8.f * f;
                base.points_array[i].y = landmarks[i].y;
            }
            base.id = f + 1;
            AIFaceInfoExtra& extra = faces.face_info.extra_infos[f];
            extra.eye_count = 2, extra.eyebrow_count = 2, extra.lips_count = 1, extra.iris_count = 2;
        }
        attributes.face_count = count;
    }
    void publish(VRC::CBundle& bundle, bool withAttributes) {
        bundle.SetHandle("facedetect", &faces);
        bundle.SetHandle("mouth_mask", &masks);
        if (withAttributes) bundle.SetHandle("expression_detect", &attributes);
    }
};

inline std::vector<VRC::Vec2> astronautLandmarks() {
    AstronautFixture f;
    loadAstronaut(f);
    return f.landmarks;
}

// A package whose standard face is one of the test data (106 or 240 points).
inline PackageSpec standardSpec(const char* file = "standface106.txt") {
    PackageSpec s;
    std::ifstream in(astronautDataDir() + "/" + file);
    std::stringstream ss;
    ss << in.rdbuf();
    s.keyPoints = ss.str();
    return s;
}

class GlMakeupFilterBase : public chain_test::GlEngineTest {
protected:
    void TearDown() override {
        filter.reset();
        input.reset();
        chain_test::GlEngineTest::TearDown();
    }

    // Parses and builds the package; the filter draws frames of w x h.
    void load(const std::string& name, const PackageSpec& spec, int w = 64, int h = 64,
              const std::vector<unsigned char>& pixels = {}) {
        const std::string folder = writePackage(platform::testing::scratchDir("makeup_filter", name), spec);
        VQE::FaceMakeupV2Parser parser;
        parser.setResourceDir(folder);
        std::unique_ptr<VQE::vqe_protocol_param_st> record = parser.parse(folder + "content.json");
        ASSERT_TRUE(record) << name;
        filter.reset(new VQE::FaceMakeupV2Filter());
        filter->setEffectInterface(&effect);
        prepare(*filter, "makeup", static_cast<unsigned>(w), static_cast<unsigned>(h));
        filter->setParam(record.release());
        filter->buildParam();
        width = w;
        height = h;
        setFrame(pixels.empty() ? std::vector<unsigned char>(static_cast<size_t>(w * h * 4), 90) : pixels);
    }
    // A fresh input texture (parts that draw in place change the one they get).
    void setFrame(const std::vector<unsigned char>& pixels) {
        input = upload(pixels, static_cast<unsigned>(width), static_cast<unsigned>(height), "makeup_input");
        filter->setInputTexture(input.get(), 0);
    }
    // One frame with `count` faces; force_draw asks for drawing on the first frame.
    void frame(int count, bool forceDraw = true, bool withAttributes = false) {
        if (!detections) detections.reset(new Detections(astronautLandmarks(), count, width, height));
        detections->faces.face_info.face_count = count;
        VRC::CBundle bundle;
        detections->publish(bundle, withAttributes);
        bundle.SetBool("force_draw", forceDraw);
        filter->processNewFrame(bundle, 0);
    }
    RecordingPart* part(size_t i) const { return dynamic_cast<RecordingPart*>(filter->getParts().at(i).get()); }

    StubEffect effect;
    std::unique_ptr<VQE::FaceMakeupV2Filter> filter;
    VRC::SharePtr<VRC::Texture> input;
    std::unique_ptr<Detections> detections;
    int width = 0;
    int height = 0;
};

}  // namespace makeup_test
