#include "tools/vision-models/support/FacePackage.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

#include <rapidjson/document.h>

#include "vision/core/ssd/Anchor.h"
#include "vision/core/testing/TestNets.h"

namespace visionmodels {

namespace {

std::string ReadText(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return f ? s.str() : std::string();
}

bool Floats(const rapidjson::Value& v, std::vector<float>& out) {
    if (!v.IsArray()) return false;
    out.clear();
    for (const auto& x : v.GetArray()) {
        if (!x.IsNumber()) return false;
        out.push_back(x.GetFloat());
    }
    return true;
}

// The module's video detector scales a frame so that its shorter side is
// this long.
constexpr float kDetectionSide = 128.0f;

}  // namespace

const FaceReference* FaceReferences::find(const std::string& name) const {
    for (const FaceReference& c : copies)
        if (c.name == name) return &c;
    return nullptr;
}

bool LoadFaceReferences(FaceReferences& out, std::string& error) {
    const std::string dir = VISION_MODELS_DATA;
    rapidjson::Document points;
    const std::string pointsText = ReadText(dir + "/facemap/face_points.json");
    points.Parse(pointsText.c_str());
    if (points.HasParseError() || !points.IsObject() || !points.HasMember("copies") || !points["copies"].IsArray())
        return error = dir + "/facemap/face_points.json is missing or malformed", false;
    if (!ReadMeanFace(dir + "/facemap/face_mean.json", out.meanFace, error)) return false;
    out.copies.clear();
    for (const auto& c : points["copies"].GetArray()) {
        FaceReference r;
        std::vector<float> box, p;
        if (!c.IsObject() || !c.HasMember("name") || !c["name"].IsString() || !c.HasMember("box") ||
            !Floats(c["box"], box) || box.size() != 4 || !c.HasMember("points") || !Floats(c["points"], p) ||
            p.size() != 136 || !c.HasMember("width") || !c.HasMember("height"))
            return error = "a copy of face_points.json is malformed", false;
        r.name = c["name"].GetString();
        r.width = c["width"].GetInt();
        r.height = c["height"].GetInt();
        r.box = cv::Rect2f(box[0], box[1], box[2], box[3]);
        for (int i = 0; i < 68; ++i) r.points68.emplace_back(p[2 * i], p[2 * i + 1]);
        out.copies.push_back(std::move(r));
    }
    return true;
}

namespace {

std::string PackWithDetector(const FaceMeshNets& nets, const std::vector<float>& meanFace,
                             const vorpa::testing::TestNet& detector) {
    using namespace vorpa::testing;
    vpack::ModelSpec mean;
    mean.name = "mean";
    mean.config = "mean";
    mean.weight = MeanFaceEntry(meanFace);
    TestNet track, detect;
    track.config = nets.trackText;
    track.weight = nets.trackWeights;
    detect.config = nets.detectText;
    detect.weight = nets.detectWeights;
    const std::vector<vpack::ModelSpec> models = {mean, ModelOf("detect", detector), ModelOf("base120", track),
                                                  ModelOf("base120det", detect), ModelOf("partface", detect)};
    return PackNets(models, "face");
}

}  // namespace

std::string FacePackage(const FaceMeshNets& nets, const std::vector<float>& meanFace, const cv::Rect2f& box,
                        int width, int height) {
    using namespace vorpa::testing;
    // One anchor of the middle level answers the face; every cell sits at
    // the origin, so the deltas are the box centre in anchor sizes.
    const float scale = kDetectionSide / static_cast<float>(std::min(width, height));
    const int bases[] = {16, 32, 64};
    const std::vector<float> scales[] = {{1.0f, 1.4142f}, {1.0f, 1.4142f}, {1.0f, 1.4142f, 2.0f}};
    std::vector<std::vector<SsdAnchorAnswer>> answers(3);
    for (int l = 0; l < 3; ++l) {
        std::vector<vorpa::private_utils::ssd::Box> anchors;
        vorpa::private_utils::ssd::Anchor::GenerateAnchors(bases[l], scales[l], {1.3f}, anchors);
        for (size_t a = 0; a < anchors.size(); ++a) {
            SsdAnchorAnswer x;
            if (l == 1 && a == 0) {
                const float aw = anchors[a].x2 - anchors[a].x1 + 1, ah = anchors[a].y2 - anchors[a].y1 + 1;
                const float cx = (box.x + box.width / 2) * scale, cy = (box.y + box.height / 2) * scale;
                x = {true, cx / aw, cy / ah, std::log(box.width * scale / aw), std::log(box.height * scale / ah)};
            }
            answers[l].push_back(x);
        }
    }
    return PackWithDetector(nets, meanFace, ConstantSsdNet(NetForm::kInt8, 64, {"8s", "16s", "32s"}, answers));
}

std::string FacePackage(const FaceMeshNets& nets, const std::vector<float>& meanFace,
                        const FaceDetectorNet& detector) {
    vorpa::testing::TestNet net;
    net.config = detector.text;
    net.weight = detector.weights;
    return PackWithDetector(nets, meanFace, net);
}

}  // namespace visionmodels
