// facemap: reference data that lets the public face-mesh network stand in
// for the face module's 106-point landmark networks, and the reference
// points its accuracy is measured against.
//
//   facemap --mesh face_landmark.tflite --photo astronaut.png
//           --predictor shape_predictor_68_face_landmarks.dat --out DIR
//
// Writes into DIR:
//   face_points.json       per test copy of the photo (see PhotoCopies.h):
//                          dlib's 68 points and the face box the tests'
//                          constant detector places;
//   face_mesh.graft.json   the nnconvert graft that turns the mesh network
//                          into the 120 x 120 tracking landmark network
//                          ("base120", offsets from the mean face);
//   face_mesh_det.graft.json  the same for the detection and part-face
//                          networks (plain crop positions);
//   face_mean.json         the 106-point mean face of the package's tables.
//
// The 106 points come from the 468 mesh vertices by a fixed choice: the 68
// points of the face module's 68-point layout take the vertex nearest to
// dlib's point on the untransformed photo; the other 38 take the reference
// face fitted onto those 68 by a similarity, then its nearest vertex or the
// middle of its two nearest vertices, whichever lies closer.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include <dlib/image_processing.h>
#include <dlib/image_processing/frontal_face_detector.h>
#include <dlib/opencv.h>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "inference/core/Thrustor.h"
#include "tools/nnconvert/TfliteConverter.h"
#include "tools/nnconvert/TfliteModel.h"
#include "tools/nnconvert/testing/PhotoCopies.h"
#include "vision/modules/headseg/src/HeadSegmentation.h"

namespace {

constexpr int kMeshSize = 192;
constexpr int kVertices = 468;
constexpr int kLandmarks = 106;
// The crop the mesh network is given: a square about the centre of dlib's
// points, this many times their larger extent.
constexpr float kCropFactor = 1.5f;

int usage() {
    std::cerr << "usage: facemap --mesh FILE.tflite --photo FILE --predictor FILE.dat --out DIR\n";
    return 2;
}

// The index in the 106-point layout of point j of the 68-point layout.
int LayoutIndex(int j) { return j < 17 ? 2 * j : (j < 48 ? 33 + (j - 17) : 84 + (j - 48)); }

struct Mesh {
    brevalto::Thrustor engine;
    std::string input, vertices, flag;
    nnconvert::ConvertedNet net;
};

bool LoadMesh(const std::string& path, Mesh& mesh) {
    nnconvert::TfliteModel model;
    std::string error;
    if (!nnconvert::ReadTfliteFile(path, model, error) ||
        !nnconvert::ConvertTflite(model, nnconvert::ConvertOptions(), mesh.net, error)) {
        std::cerr << "facemap: " << path << ": " << error << "\n";
        return false;
    }
    if (mesh.net.outputNames.size() != 2 || mesh.net.inputShapes.size() != 1 ||
        mesh.net.inputShapes[0].h != kMeshSize || mesh.net.outputShapes[0].c != 3 * kVertices) {
        std::cerr << "facemap: " << path << " is not the 192 x 192 face mesh network\n";
        return false;
    }
    mesh.input = mesh.net.inputNames[0];
    mesh.vertices = mesh.net.outputNames[0];
    mesh.flag = mesh.net.outputNames[1];
    if (mesh.engine.CreateNet(mesh.net.text.c_str(), reinterpret_cast<const signed char*>(mesh.net.weights.data()),
                              static_cast<int64_t>(mesh.net.weights.size()), mesh.net.outputNames) != 0) {
        std::cerr << "facemap: the engine refuses the converted mesh network\n";
        return false;
    }
    return true;
}

// Runs the mesh on a crop (BGR, 192 x 192) with RGB values mapped to
// [lo, hi]; vertices in crop pixels, and the face flag's logit.
bool RunMesh(Mesh& mesh, const cv::Mat& crop, float lo, float hi, std::vector<cv::Point2f>& out, float& flag) {
    std::vector<float> in(static_cast<size_t>(kMeshSize) * kMeshSize * 3);
    for (int y = 0; y < kMeshSize; ++y)
        for (int x = 0; x < kMeshSize; ++x) {
            const cv::Vec3b p = crop.at<cv::Vec3b>(y, x);
            for (int c = 0; c < 3; ++c) in[(static_cast<size_t>(y) * kMeshSize + x) * 3 + c] = lo + (hi - lo) * p[2 - c] / 255.0f;
        }
    if (mesh.engine.SetInput(mesh.input, in.data(), static_cast<int>(in.size() * 4)) != 0 ||
        mesh.engine.Inference() != 0)
        return false;
    const brevalto::LayerOutput v = mesh.engine.Extract(mesh.vertices);
    const brevalto::LayerOutput f = mesh.engine.Extract(mesh.flag);
    if (v.data == nullptr || f.data == nullptr) return false;
    const float* values = static_cast<const float*>(v.data);
    out.resize(kVertices);
    for (int i = 0; i < kVertices; ++i) out[i] = cv::Point2f(values[3 * i], values[3 * i + 1]);
    flag = *static_cast<const float*>(f.data);
    return true;
}

// dlib's points on a BGR image.  The untransformed photo uses dlib's own
// face detector; a copy uses the original's detection carried onto it (a
// square of the scaled side about the moved centre), because dlib's
// detector, made for upright faces, places a poor box on the turned ones.
std::vector<cv::Point2f> Dlib68(dlib::frontal_face_detector& detector, const dlib::shape_predictor& predictor,
                                const cv::Mat& bgr, const dlib::rectangle* given, dlib::rectangle* found) {
    dlib::cv_image<dlib::bgr_pixel> image(bgr);
    dlib::rectangle box;
    if (given != nullptr) {
        box = *given;
    } else {
        const std::vector<dlib::rectangle> faces = detector(image, 1);
        if (faces.empty()) return {};
        box = *std::max_element(faces.begin(), faces.end(),
                                [](const dlib::rectangle& a, const dlib::rectangle& b) { return a.area() < b.area(); });
    }
    if (found != nullptr) *found = box;
    const dlib::full_object_detection shape = predictor(image, box);
    std::vector<cv::Point2f> points;
    for (unsigned k = 0; k < shape.num_parts(); ++k)
        points.emplace_back(static_cast<float>(shape.part(k).x()), static_cast<float>(shape.part(k).y()));
    return points;
}

cv::Rect2f Bounds(const std::vector<cv::Point2f>& points) {
    float x0 = points[0].x, x1 = x0, y0 = points[0].y, y1 = y0;
    for (const auto& p : points) {
        x0 = std::min(x0, p.x);
        x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y);
        y1 = std::max(y1, p.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

// Least-squares similarity (rotation, uniform scale, shift) taking `from`
// onto `to`.
cv::Matx23d Similarity(const std::vector<cv::Point2f>& from, const std::vector<cv::Point2f>& to) {
    const size_t n = from.size();
    cv::Point2d mf(0, 0), mt(0, 0);
    for (size_t i = 0; i < n; ++i) {
        mf += cv::Point2d(from[i]);
        mt += cv::Point2d(to[i]);
    }
    mf *= 1.0 / n;
    mt *= 1.0 / n;
    double a = 0, b = 0, d = 0;
    for (size_t i = 0; i < n; ++i) {
        const cv::Point2d f = cv::Point2d(from[i]) - mf, t = cv::Point2d(to[i]) - mt;
        a += f.x * t.x + f.y * t.y;
        b += f.x * t.y - f.y * t.x;
        d += f.x * f.x + f.y * f.y;
    }
    a /= d;
    b /= d;
    return cv::Matx23d(a, -b, mt.x - (a * mf.x - b * mf.y), b, a, mt.y - (b * mf.x + a * mf.y));
}

cv::Point2f Apply(const cv::Matx23d& m, const cv::Point2f& p) {
    return {static_cast<float>(m(0, 0) * p.x + m(0, 1) * p.y + m(0, 2)),
            static_cast<float>(m(1, 0) * p.x + m(1, 1) * p.y + m(1, 2))};
}

float Distance(const cv::Point2f& a, const cv::Point2f& b) { return std::hypot(a.x - b.x, a.y - b.y); }

// One of the 106 points: the mean of these vertices.
using Pick = std::vector<int>;

Pick NearestPick(const std::vector<cv::Point2f>& vertices, const cv::Point2f& target, bool allowPair) {
    std::vector<int> order(vertices.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
    std::partial_sort(order.begin(), order.begin() + 2, order.end(), [&](int a, int b) {
        return Distance(vertices[a], target) < Distance(vertices[b], target);
    });
    const cv::Point2f middle = (vertices[order[0]] + vertices[order[1]]) * 0.5f;
    if (allowPair && Distance(middle, target) < Distance(vertices[order[0]], target)) return {order[0], order[1]};
    return {order[0]};
}

std::string Json(const std::vector<float>& values) {
    std::ostringstream s;
    s << "[";
    for (size_t i = 0; i < values.size(); ++i) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.6g", values[i]);
        s << (i ? ", " : "") << buf;
    }
    s << "]";
    return s.str();
}

std::string PointsJson(const std::vector<cv::Point2f>& points) {
    std::vector<float> flat;
    for (const auto& p : points) {
        flat.push_back(p.x);
        flat.push_back(p.y);
    }
    return Json(flat);
}

bool Write(const std::string& path, const std::string& text) {
    std::ofstream f(path, std::ios::binary);
    f << text;
    if (!f) std::cerr << "facemap: cannot write " << path << "\n";
    return static_cast<bool>(f);
}

}  // namespace

int main(int argc, char** argv) {
    std::string meshPath, photoPath, predictorPath, out;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string key = argv[i];
        if (key == "--mesh") meshPath = argv[i + 1];
        else if (key == "--photo") photoPath = argv[i + 1];
        else if (key == "--predictor") predictorPath = argv[i + 1];
        else if (key == "--out") out = argv[i + 1];
        else return usage();
    }
    if (argc % 2 == 0 || meshPath.empty() || photoPath.empty() || predictorPath.empty() || out.empty()) return usage();

    const cv::Mat photo = cv::imread(photoPath, cv::IMREAD_COLOR);
    if (photo.empty()) {
        std::cerr << "facemap: cannot read " << photoPath << "\n";
        return 1;
    }
    dlib::frontal_face_detector detector = dlib::get_frontal_face_detector();
    dlib::shape_predictor predictor;
    try {
        dlib::deserialize(predictorPath) >> predictor;
    } catch (const std::exception& e) {
        std::cerr << "facemap: " << predictorPath << ": " << e.what() << "\n";
        return 1;
    }
    Mesh mesh;
    if (!LoadMesh(meshPath, mesh)) return 1;

    // dlib's points on every copy; where its detector finds no face, the
    // original's box carried onto the copy.
    const std::vector<nnconvert::testing::PhotoCopy> copies = nnconvert::testing::PhotoTestCopies(photo);
    std::vector<std::vector<cv::Point2f>> dlibPoints;
    std::ostringstream points;
    points << "{\n  \"copies\": [\n";
    dlib::rectangle detection;
    double agreement = 0;
    for (size_t c = 0; c < copies.size(); ++c) {
        dlib::rectangle carried;
        if (c > 0) {
            const cv::Matx23d& m = copies[c].fromOriginal;
            const cv::Point2f centre = Apply(m, cv::Point2f((detection.left() + detection.right()) * 0.5f,
                                                            (detection.top() + detection.bottom()) * 0.5f));
            const double half = 0.5 * (detection.width() - 1) * std::sqrt(std::fabs(m(0, 0) * m(1, 1) - m(0, 1) * m(1, 0)));
            carried = dlib::rectangle(std::lround(centre.x - half), std::lround(centre.y - half),
                                      std::lround(centre.x + half), std::lround(centre.y + half));
        }
        std::vector<cv::Point2f> p =
            Dlib68(detector, predictor, copies[c].image, c > 0 ? &carried : nullptr, c > 0 ? nullptr : &detection);
        if (p.size() != 68) {
            std::cerr << "facemap: dlib finds no face on " << copies[c].name << "\n";
            return 1;
        }
        if (c > 0) {
            // How far dlib on the copy is from its points on the original
            // carried over: a check on the reference itself.
            double sum = 0;
            for (int j = 0; j < 68; ++j) sum += Distance(p[j], Apply(copies[c].fromOriginal, dlibPoints[0][j]));
            agreement = sum / 68;
            std::cout << copies[c].name << ": dlib's points lie " << agreement
                      << " px (mean) from the original's carried over\n";
        }
        const cv::Rect2f bounds = Bounds(p);
        // The constant detector's box: a square on the points' centre, as
        // wide as their larger extent.
        const float side = std::max(bounds.width, bounds.height);
        const cv::Point2f centre(bounds.x + bounds.width / 2, bounds.y + bounds.height / 2);
        char box[128];
        std::snprintf(box, sizeof box, "[%.2f, %.2f, %.2f, %.2f]", centre.x - side / 2, centre.y - side / 2, side, side);
        points << "    {\"name\": \"" << copies[c].name << "\", \"width\": " << copies[c].image.cols
               << ", \"height\": " << copies[c].image.rows << ", \"box\": " << box << ",\n     \"points\": "
               << PointsJson(p) << "}" << (c + 1 < copies.size() ? "," : "") << "\n";
        dlibPoints.push_back(std::move(p));
    }
    points << "  ]\n}\n";

    // The mesh on the untransformed photo, upright crop about dlib's points.
    const std::vector<cv::Point2f>& ref68 = dlibPoints[0];
    const cv::Rect2f bounds = Bounds(ref68);
    const float side = kCropFactor * std::max(bounds.width, bounds.height);
    const cv::Point2f centre(bounds.x + bounds.width / 2, bounds.y + bounds.height / 2);
    const double s = kMeshSize / side;
    // Pixel centres of the crop onto pixel centres of the photo.
    const cv::Matx23d toCrop(s, 0, kMeshSize * 0.5 - s * centre.x, 0, s, kMeshSize * 0.5 - s * centre.y);
    cv::Mat crop;
    cv::warpAffine(photo, crop, cv::Mat(toCrop), cv::Size(kMeshSize, kMeshSize), cv::INTER_LINEAR, cv::BORDER_CONSTANT);
    std::vector<cv::Point2f> vertices;
    float flag01 = 0, flag11 = 0;
    std::vector<cv::Point2f> v01, v11;
    if (!RunMesh(mesh, crop, 0.0f, 1.0f, v01, flag01) || !RunMesh(mesh, crop, -1.0f, 1.0f, v11, flag11)) {
        std::cerr << "facemap: the mesh network did not run\n";
        return 1;
    }
    const bool unitRange = flag01 >= flag11;
    vertices = unitRange ? v01 : v11;
    std::cout << "face flag logit: " << flag01 << " for inputs in [0, 1], " << flag11 << " for [-1, 1]; using "
              << (unitRange ? "[0, 1]" : "[-1, 1]") << "\n";
    // Vertices in photo pixels (the mesh's x, y are crop pixel positions).
    cv::Matx23d fromCrop;
    cv::invertAffineTransform(toCrop, fromCrop);
    std::vector<cv::Point2f> inPhoto(kVertices);
    for (int i = 0; i < kVertices; ++i) inPhoto[i] = Apply(fromCrop, vertices[i] - cv::Point2f(0.5f, 0.5f));

    std::vector<Pick> picks(kLandmarks);
    std::vector<cv::Point2f> picked68(68);
    double error68 = 0;
    for (int j = 0; j < 68; ++j) {
        picks[LayoutIndex(j)] = NearestPick(inPhoto, ref68[j], false);
        picked68[j] = inPhoto[picks[LayoutIndex(j)][0]];
        error68 += Distance(picked68[j], ref68[j]);
    }
    const double interOcular = Distance(ref68[36], ref68[45]);
    std::cout << "68 picked vertices from dlib's points: mean " << error68 / 68 << " px ("
              << 100 * error68 / 68 / interOcular << " % of the outer eye-corner distance)\n";
    const std::vector<cv::Point2f>& reference = vorpa::beautyengine3::ReferenceFace();
    std::vector<cv::Point2f> ref68From(68);
    for (int j = 0; j < 68; ++j) ref68From[j] = reference[LayoutIndex(j)];
    const cv::Matx23d fit = Similarity(ref68From, picked68);
    std::vector<bool> inLayout(kLandmarks, false);
    for (int j = 0; j < 68; ++j) inLayout[LayoutIndex(j)] = true;
    for (int i = 0; i < kLandmarks; ++i)
        if (!inLayout[i]) picks[i] = NearestPick(inPhoto, Apply(fit, reference[i]), true);

    // The graft: gather the x and y of every vertex used, then one linear
    // step to the 212 outputs, scaled from the mesh's 192 pixels to the
    // landmark network's 120, minus 0.46875 x the mean face (the module
    // adds it back).
    std::vector<int> used;
    for (const Pick& p : picks)
        for (int v : p)
            if (std::find(used.begin(), used.end(), v) == used.end()) used.push_back(v);
    std::vector<int> gather;
    for (int v : used) {
        gather.push_back(3 * v);
        gather.push_back(3 * v + 1);
    }
    // The mean face: the picked points on the crop, turned so that the eye
    // line is level, in a 256-pixel frame, then framed for tracking (below).
    std::vector<cv::Point2f> onCrop(kLandmarks);
    for (int i = 0; i < kLandmarks; ++i) {
        cv::Point2f sum(0, 0);
        for (int v : picks[i]) sum += vertices[v];
        onCrop[i] = sum * (1.0f / picks[i].size());
    }
    const cv::Point2f eyeL = (onCrop[52] + onCrop[55]) * 0.5f, eyeR = (onCrop[58] + onCrop[61]) * 0.5f;
    const double roll = std::atan2(eyeR.y - eyeL.y, eyeR.x - eyeL.x) * 180.0 / CV_PI;
    const cv::Mat level = cv::getRotationMatrix2D(cv::Point2f(kMeshSize * 0.5f, kMeshSize * 0.5f), roll, 256.0 / kMeshSize);
    cv::Matx23d levelM(level);
    levelM(0, 2) += 128 - kMeshSize * 0.5;
    levelM(1, 2) += 128 - kMeshSize * 0.5;
    // The module cuts its tracking crop by fitting the tracked points to the
    // mean face.  The points as they lie on this crop (about dlib's points,
    // brows to chin) leave the forehead out; the mesh was trained with the
    // whole face in view, and a face moving up or down slid out of such a
    // crop within a few frames.  Scaled by kMeanScale about the frame's
    // centre and moved kMeanDrop pixels down, the crop shows the forehead.
    constexpr float kMeanScale = 0.85f, kMeanDrop = 12.0f;
    std::vector<float> mean(2 * kLandmarks);
    for (int i = 0; i < kLandmarks; ++i) {
        const cv::Point2f p = Apply(levelM, onCrop[i]);
        mean[2 * i] = 128.0f + kMeanScale * (p.x - 128.0f);
        mean[2 * i + 1] = 128.0f + kMeanScale * (p.y - 128.0f) + kMeanDrop;
    }
    // The tracking network's landmarks are offsets from the scaled mean
    // face, which the module adds back; the detection and part-face
    // networks give plain crop positions.
    const auto graftText = [&](bool offsetsFromMean) {
        std::ostringstream graft;
        const float scale = 120.0f / kMeshSize;
        graft << "{\n  \"input\": {\"form\": \"int16\", \"fraction\": 0, \"scale\": "
              << (unitRange ? "0.003921569" : "0.007843137") << ", \"offset\": "
              << (unitRange ? "0.501960784" : "0.003921569")
              << ", \"bgr\": true, \"name\": \"data\", \"size\": [120, 120]},\n  \"outputs\": [\n"
              << "    {\"keep\": \"" << mesh.vertices << "\", \"rename\": \"fc_landmark_s1\",\n     \"gather\": [";
        for (size_t k = 0; k < gather.size(); ++k) graft << (k ? ", " : "") << gather[k];
        graft << "],\n     \"linear\": [{\"matrix\": [\n";
        for (int r = 0; r < 2 * kLandmarks; ++r) {
            std::vector<float> row(gather.size(), 0.0f);
            const Pick& p = picks[r / 2];
            for (int v : p) {
                const size_t at = static_cast<size_t>(std::find(used.begin(), used.end(), v) - used.begin());
                row[2 * at + (r % 2)] += scale / p.size();
            }
            graft << "       " << Json(row) << (r + 1 < 2 * kLandmarks ? ",\n" : "\n");
        }
        std::vector<float> bias(2 * kLandmarks);
        // The mesh gives continuous positions (a pixel's centre at +0.5);
        // the module's landmarks are pixel indices.
        for (int r = 0; r < 2 * kLandmarks; ++r) bias[r] = -0.5f - (offsetsFromMean ? 0.46875f * mean[r] : 0.0f);
        graft << "     ], \"bias\": " << Json(bias) << "}]},\n"
              << "    {\"keep\": \"" << mesh.flag << "\", \"rename\": \"prob\", \"sigmoid\": true,\n"
              << "     \"linear\": [{\"matrix\": [[1], [-1], [0]], \"bias\": [0, 1, 0]}]}\n  ],\n"
              << "  \"constants\": [{\"name\": \"fc_pitch\", \"values\": [0]}, {\"name\": \"fc_yaw\", \"values\": [0]}]\n}\n";
        return graft.str();
    };

    std::ostringstream meanJson;
    meanJson << "{\n  \"base\": " << Json(mean) << "\n}\n";
    std::ostringstream picksText;
    for (int i = 0; i < kLandmarks; ++i) {
        picksText << i << ":";
        for (int v : picks[i]) picksText << " " << v;
        picksText << "\n";
    }
    std::cout << "picked " << used.size() << " vertices for 106 points\n";
    if (!Write(out + "/face_points.json", points.str()) || !Write(out + "/face_mesh.graft.json", graftText(true)) ||
        !Write(out + "/face_mesh_det.graft.json", graftText(false)) ||
        !Write(out + "/face_mean.json", meanJson.str()) || !Write(out + "/face_picks.txt", picksText.str()))
        return 1;
    return 0;
}
