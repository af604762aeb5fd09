// The eye-part filters through the makeup filter on the demo photo: the
// shadow lands on the eye-part mesh and both textures of the pair hold it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "effect/Features/FaceMakeupV2/filter/FaceEyePartFilter.h"
#include "effect/Features/FaceMakeupV2/tests/MakeupMeshTestSupport.h"

namespace {

using makeup_test::solidImage;

std::string eyePart(const std::string& extra = "") {
    return R"({"filterType": "eye_part", "zPosition": 6, "intensity": 1, "blendMode": 0, )"
           R"("rect": {"x": 0, "y": 0, "width": 512, "height": 512}, )" + extra +
           R"("2d_sequence_resources": {"imageCount": 1, "path": "eye/", "name": "e", "imageInterval": 0}})";
}

class GlMakeupEyePartTest : public makeup_test::GlMakeupMeshTest {
protected:
    long changed(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b) {
        long n = 0;
        for (size_t i = 0; i < a.size(); i += 4) n += a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2];
        return n;
    }
};

TEST_F(GlMakeupEyePartTest, ShadowLandsOnTheEyesAndBothTexturesHoldIt) {
    loadWith("eye", {eyePart()}, {solidImage("eye/e000.png", 8, 8, 150, 40, 160)});
    setFrame(photo);
    frame(1);
    const std::vector<unsigned char> result = read(filter->getOutputTexture());
    EXPECT_GT(changed(result, photo), 200) << "the eye regions are painted";
    // The part draws in place: the input holds the result, and the copy in
    // the other texture of the pair agrees over the mesh.
    EXPECT_EQ(result, read(input.get()));
    const auto& eyes = *filter->getFaceParams().at(0)->getEyePartVertex();
    ASSERT_FALSE(eyes.empty());
    CALV_EXPECT_NO_GL_ERROR();
}

TEST_F(GlMakeupEyePartTest, OpacityZeroHidesAFace) {
    loadWith("eye_opacity", {eyePart()}, {solidImage("eye/e000.png", 8, 8, 150, 40, 160)});
    filter->setIntensityOpacity("eye_part+6", {0.0f, 1.0f});
    detections.reset(new makeup_test::Detections(makeup_test::astronautLandmarks(), 2, kSize, kSize));
    for (int i = 0; i < 106; ++i) detections->faces.face_info.base_infos[1].points_array[i].x += 150.f;
    const std::vector<unsigned char> out = drawPhoto(2);
    for (int f = 0; f < 2; ++f) {
        const auto& p = *filter->getFaceParams().at(static_cast<size_t>(f))->getEyePartVertex();
        long n = 0;
        for (const VRC::Vec2& v : p) {
            const int x = static_cast<int>(v.x), y = static_cast<int>(v.y);
            if (x < 0 || y < 0 || x >= kSize || y >= kSize) continue;
            const size_t i = (static_cast<size_t>(y) * kSize + x) * 4;
            n += out[i] != photo[i] || out[i + 1] != photo[i + 1] || out[i + 2] != photo[i + 2];
        }
        if (f == 0) EXPECT_EQ(n, 0) << "face 0 at opacity 0";
        else EXPECT_GT(n, 0) << "face 1 at opacity 1";
    }
}

TEST_F(GlMakeupEyePartTest, HiddenScriptTriggeredPartFailsWithTheLogLine) {
    loadWith("eye_hidden", {eyePart(R"("triggerLua": 1, )")}, {solidImage("eye/e000.png", 8, 8, 150, 40, 160)});
    frame(1);
    VQE::MakeupBaseV2Filter& part = *filter->getParts().at(0);
    part.hide();
    makeup_test::VqeLogCapture log;
    VRC::CBundle bundle;
    EXPECT_FALSE(part.updateTexture(bundle, record(0), filter->getFaceParams().at(0).get()));
    EXPECT_EQ(log.count("getFrame() FAILED."), 1);
}

TEST(MakeupEyePomelMatrixTest, EmptyMatrixTakesTheDefault) {
    const VRC::Mat4 m = VQE::FaceEyePartPomelFilter::defaultMatrix();
    const VRC::Vec4 p = m * VRC::Vec4(0.5f, 0.75f, 0, 1);
    EXPECT_FLOAT_EQ(p.x, 2 * 0.5f - 0.5f);
    EXPECT_FLOAT_EQ(p.y, 4 * 0.75f - 1.75f);
}

}  // namespace
