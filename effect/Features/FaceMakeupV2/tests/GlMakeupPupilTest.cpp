// The pupil part through the makeup filter on the astronaut's eyes: the iris
// pass into the cleared intermediate texture and the masked cut-off into the
// frame in place, against a CPU reference of the pupil meshes and formulas.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "effect/Features/Beauty/tests/BeautyTestSupport.h"
#include "effect/Features/FaceMakeupV2/filter/FacePupilV2Filter.h"
#include "effect/Features/FaceMakeupV2/filter/MakeupBlendFunctions.h"
#include "effect/Features/FaceMakeupV2/param/tests/ParamTestSupport.h"
#include "effect/Features/FaceMakeupV2/tests/MakeupPartTestSupport.h"

namespace {

using makeup_test::PackageImage;

constexpr int kSize = 512;
constexpr int kTolerance = 2;
const std::array<unsigned char, 4> kIris{40, 150, 220, 200};     // straight; loading premultiplies
const std::array<unsigned char, 4> kReflect{255, 255, 255, 120};

struct PupilSetup {
    bool reflect = true;
    unsigned char mask = 255;
    float intensity = 0.9f;
    float reflectIntensity = 0.6f;
    int blendMode = 0;
};

class GlMakeupPupilTest : public makeup_test::GlMakeupPartTest {
protected:
    void loadPupil(const std::string& name, const PupilSetup& s) {
        // Other suites of this program put stand-ins under the pupil type.
        VQE::MakeupV2::registerMakeupPart(VQE::MAKEUP_PART_PUPIL, [] { return new VQE::FacePupilV2Filter(); });
        setup = s;
        photo = beauty_test::demoFrame(kSize, kSize);
        // The 240-point profile takes the detector's irises, so the pupils
        // have their real size.
        makeup_test::PackageSpec spec = makeup_test::standardSpec("standface240.txt");
        spec.sdkType = 1;
        spec.version = "1.0";
        spec.parts = {R"({"filterType": "pupil", "zPosition": 9, "intensity": )" + std::to_string(s.intensity) +
                      R"(, "blendMode": )" + std::to_string(s.blendMode) +
                      R"(, "rect": {"x": 0, "y": 0, "width": 1, "height": 1}, )" +
                      makeup_test::imageEntry("blend_resources", "eye/", "iris") + ", " +
                      makeup_test::imageEntry("mask_resources", "eye/", "mask") +
                      R"(, "pupilV2Param": {"enableReflect": )" + (s.reflect ? "true" : "false") +
                      R"(, "reflectBlendMode": 0, "reflectIntensity": )" + std::to_string(s.reflectIntensity) + "}}"};
        loadWithImages(name, spec,
                       {PackageImage{"eye/iris000.png", 8, 8, makeup_test::solid(8, 8, kIris)},
                        PackageImage{"eye/iris002.png", 8, 8, makeup_test::solid(8, 8, kReflect)},
                        PackageImage{"eye/mask000.png", 8, 8, makeup_test::solid(8, 8, {s.mask, s.mask, s.mask, 255})}},
                       kSize, kSize, photo);
        makeup_test::AstronautFixture fixture;
        makeup_test::loadAstronaut(fixture);
        detections.reset(new makeup_test::Detections(fixture.landmarks, 1, kSize, kSize));
        detections->faces.face_info.extra_infos[0] = param_test::extraRecord(fixture);
    }

    VQE::FacePupilV2Filter* part() const {
        auto* p = dynamic_cast<VQE::FacePupilV2Filter*>(filter->getParts().at(0).get());
        EXPECT_TRUE(p);
        return p;
    }

    // The intermediate texture (rt) and the final frame of the normal blend.
    void reference(float reflectIntensity, std::vector<unsigned char>& rt, std::vector<unsigned char>& out,
                   const std::vector<unsigned char>& actualRt, const std::vector<unsigned char>& actualOut) {
        makeup_test::Raster r;
        r.width = r.height = kSize;
        r.rgba.assign(static_cast<size_t>(kSize * kSize * 4), 0);
        VQE::FaceBaseV2Param* face = filter->getFaceParams().at(0).get();
        const std::vector<VRC::Vec3> p = *face->getPupilVertex(2);
        std::vector<VRC::Vec2> xy;
        for (const VRC::Vec3& v : p) xy.emplace_back(v.x, v.y);
        const double ia = kIris[3] / 255.0, ra = kReflect[3] / 255.0;
        makeup_test::rasterise(r, xy, *filter->getStandardFace()->getPupilTriangle(),
                               [&](uint16_t a, uint16_t b, uint16_t c, double wa, double wb, double wc,
                                   unsigned char* dst) {
                                   const size_t at = static_cast<size_t>(dst - r.rgba.data());
                                   const double weight = wa * p[a].z + wb * p[b].z + wc * p[c].z;
                                   for (int ch = 0; ch < 3; ++ch) {
                                       const double src = photo[at + static_cast<size_t>(ch)] / 255.0;
                                       double d = src + (kIris[ch] / 255.0 * ia - src) * ia * setup.intensity;
                                       if (setup.reflect) d += (kReflect[ch] / 255.0 * ra - d) * reflectIntensity * ra;
                                       dst[ch] = makeup_test::toByte(src + (d - src) * weight);
                                   }
                                   dst[3] = photo[at + 3];
                               });
        makeup_test::takeUndecided(r, actualRt, r.rgba);
        rt = r.rgba;
        out = photo;
        const double k = setup.mask / 255.0;
        for (size_t i = 0; i < out.size(); i += 4) {
            const double a = k * rt[i + 3] / 255.0;
            for (int ch = 0; ch < 3; ++ch)
                out[i + ch] = makeup_test::toByte(rt[i + ch] / 255.0 * a + out[i + ch] / 255.0 * (1 - a));
        }
        for (size_t i = 0; i < r.undecided.size(); ++i)
            if (r.undecided[i]) std::copy(&actualOut[i * 4], &actualOut[i * 4 + 4], &out[i * 4]);
        EXPECT_GT(r.covered, 60);  // two irises of a 512-pixel portrait
    }

    void expectPupils(const std::string& name, float reflectIntensity) {
        const std::vector<unsigned char> out = read(filter->getOutputTexture());
        ASSERT_TRUE(part() && part()->getRtTexture());
        const std::vector<unsigned char> rt = read(part()->getRtTexture());
        std::vector<unsigned char> wantRt, wantOut;
        reference(reflectIntensity, wantRt, wantOut, rt, out);
        expectImage(rt, wantRt, kSize, kSize, kTolerance, name + "_rt");
        expectImage(out, wantOut, kSize, kSize, kTolerance, name);
    }

    PupilSetup setup;
    std::vector<unsigned char> photo;
};

// Weight 0 keeps the frame and weight 1 shows the blended iris (the pupil
// meshes carry both); outside the meshes the intermediate texture is
// transparent; the colour lands in the input texture (no swap).
TEST_F(GlMakeupPupilTest, IrisAndCutoffMatchTheCpuReference) {
    for (const bool reflect : {true, false}) {
        PupilSetup s;
        s.reflect = reflect;
        loadPupil(reflect ? "reflect" : "plain", s);
        frame(1);
        EXPECT_EQ(filter->getOutputTexture(), input.get()) << "the pupils are drawn in place";
        expectPupils(reflect ? "pupil_reflect" : "pupil_plain", s.reflectIntensity);
        const std::vector<unsigned char> out = read(filter->getOutputTexture());
        EXPECT_NE(out, photo);
    }
    CALV_EXPECT_NO_GL_ERROR();
}

// Under a black mask the coloured iris never shows, though the iris pass ran.
TEST_F(GlMakeupPupilTest, BlackMaskKeepsTheFrame) {
    PupilSetup s;
    s.mask = 0;
    loadPupil("black_mask", s);
    frame(1);
    EXPECT_EQ(read(filter->getOutputTexture()), photo);
    expectPupils("pupil_black_mask", s.reflectIntensity);
    CALV_EXPECT_NO_GL_ERROR();
}

// A zero under the reflect key removes only the reflect; a zero under the
// iris key skips the part.
TEST_F(GlMakeupPupilTest, ActiveIntensityKeys) {
    loadPupil("reflect_zero", PupilSetup());
    filter->setActiveIntensity("pupil+reflectIntensity+9", 0.f, false);
    frame(1);
    expectPupils("pupil_reflect_zero", 0.f);

    loadPupil("iris_zero", PupilSetup());
    filter->setActiveIntensity("pupil+9", 0.f, false);
    frame(1);
    EXPECT_EQ(read(filter->getOutputTexture()), photo);
    CALV_EXPECT_NO_GL_ERROR();
}

// Without the reflect image, reflectBlend names the iris blend function.
TEST_F(GlMakeupPupilTest, ReflectBlendFallsBackToTheIrisBlend) {
    PupilSetup s;
    s.reflect = false;
    s.blendMode = 15;
    loadPupil("no_reflect", s);
    frame(1);
    ASSERT_TRUE(part());
    const std::string& text = part()->getIrisFragment();
    const std::string multiply = VQE::getBlendName(static_cast<EffectBlendMode>(15));
    EXPECT_NE(text.find("#define blendModel " + multiply + "\n"), std::string::npos);
    EXPECT_NE(text.find("#define reflectBlend " + multiply + "\n"), std::string::npos);
    CALV_EXPECT_NO_GL_ERROR();
}

}  // namespace
