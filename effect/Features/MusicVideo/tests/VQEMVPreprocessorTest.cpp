// The server preprocessor's mask analysis and merge on the CPU: the box of a
// mask's foreground, the merge modes against an OpenCV reference, the
// "centerFill" crop and the inputs it refuses.

#include <gtest/gtest.h>

#include <opencv2/core.hpp>

#include <vector>

#include "effect/Features/MusicVideo/preprocessor/VQEMVPreprocessors.h"
#include "render_core/testing/LogCapture.h"

namespace {

using Server = VQE::VQEMVServerAlgoPreprocessor;

std::vector<unsigned char> maskWith(int w, int h, int x0, int x1, int y0, int y1) {
    std::vector<unsigned char> m(static_cast<size_t>(w) * h, 0);
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) m[static_cast<size_t>(y) * w + x] = 200;
    return m;
}

TEST(MVServerPreprocessor, BoxOfTheForeground) {
    Server::Box box;
    // Columns 20-39 and rows 10-69 of 100 x 100.
    auto m = maskWith(100, 100, 20, 39, 10, 69);
    ASSERT_TRUE(Server::getAnchorAndScale(m.data(), 100, 100, 1, box));
    EXPECT_FLOAT_EQ(box.anchorX, 0.3f);
    EXPECT_FLOAT_EQ(box.anchorY, 0.4f);
    EXPECT_FLOAT_EQ(box.scaleX, 0.19f);
    EXPECT_FLOAT_EQ(box.scaleY, 0.59f);
    // One column has no width: the whole picture.
    m = maskWith(100, 50, 7, 7, 0, 49);
    ASSERT_TRUE(Server::getAnchorAndScale(m.data(), 100, 50, 1, box));
    EXPECT_FLOAT_EQ(box.anchorX, 0.5f);
    EXPECT_FLOAT_EQ(box.anchorY, 0.5f);
    EXPECT_FLOAT_EQ(box.scaleX, 0.99f);
    EXPECT_FLOAT_EQ(box.scaleY, 0.98f);
    // Values below 6 are background; 4-byte pixels are read by their first byte.
    std::vector<unsigned char> rgba(10 * 10 * 4, 5);
    for (int y = 2; y <= 5; ++y)
        for (int x = 3; x <= 8; ++x) rgba[(y * 10 + x) * 4] = 6;
    ASSERT_TRUE(Server::getAnchorAndScale(rgba.data(), 10, 10, 4, box));
    EXPECT_FLOAT_EQ(box.anchorX, 0.6f);
    EXPECT_FLOAT_EQ(box.scaleX, 0.5f);
    EXPECT_FALSE(Server::getAnchorAndScale(rgba.data(), 0, 10, 4, box));
}

cv::Mat source(int w, int h, int channels, unsigned char alpha) {
    cv::Mat s(h, w, CV_8UC(channels));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            unsigned char* p = s.ptr<unsigned char>(y) + x * channels;
            p[0] = static_cast<unsigned char>(x * 2);
            if (channels > 1) p[1] = static_cast<unsigned char>(y * 2);
            if (channels > 2) p[2] = 90;
            if (channels > 3) p[3] = alpha;
        }
    return s;
}

TEST(MVServerPreprocessor, MergeModes) {
    const cv::Mat src = source(40, 30, 4, 200);
    cv::Mat mask(30, 40, CV_8UC1);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) mask.at<unsigned char>(y, x) = static_cast<unsigned char>((x * 7 + y * 3) % 256);
    const Server::Box whole{0.5f, 0.5f, 1.f, 1.f};
    cv::Mat out;
    ASSERT_TRUE(Server::mergedImageOnCPU(src, mask, whole, VQE::MV_MASK_MERGE_REPLACE, VQE::MV_TARGET_ALIGN_ORIGIN, out));
    ASSERT_EQ(out.type(), CV_8UC4);
    EXPECT_EQ(out.at<cv::Vec4b>(5, 7)[3], mask.at<unsigned char>(5, 7));
    EXPECT_EQ(out.at<cv::Vec4b>(5, 7)[0], src.at<cv::Vec4b>(5, 7)[0]);
    ASSERT_TRUE(Server::mergedImageOnCPU(src, mask, whole, VQE::MV_MASK_MERGE_ORIGIN, VQE::MV_TARGET_ALIGN_ORIGIN, out));
    EXPECT_EQ(out.at<cv::Vec4b>(5, 7)[3], 200);
    ASSERT_TRUE(
        Server::mergedImageOnCPU(src, mask, whole, VQE::MV_MASK_MERGE_MULTIPLY, VQE::MV_TARGET_ALIGN_ORIGIN, out));
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) {
            const float want = 200.f * (static_cast<float>(mask.at<unsigned char>(y, x)) / 255.f);
            ASSERT_EQ(out.at<cv::Vec4b>(y, x)[3], cv::saturate_cast<unsigned char>(want)) << x << "," << y;
        }
    // An RGB source has alpha 255; a three-channel mask is read by its first channel.
    cv::Mat mask3;
    cv::Mat planes[] = {mask, cv::Mat(30, 40, CV_8UC1, cv::Scalar(1)), cv::Mat(30, 40, CV_8UC1, cv::Scalar(2))};
    cv::merge(planes, 3, mask3);
    ASSERT_TRUE(Server::mergedImageOnCPU(source(40, 30, 3, 0), mask3, whole, VQE::MV_MASK_MERGE_ORIGIN,
                                         VQE::MV_TARGET_ALIGN_ORIGIN, out));
    EXPECT_EQ(out.at<cv::Vec4b>(3, 3)[3], 255);
    ASSERT_TRUE(Server::mergedImageOnCPU(source(40, 30, 3, 0), mask3, whole, VQE::MV_MASK_MERGE_REPLACE,
                                         VQE::MV_TARGET_ALIGN_ORIGIN, out));
    EXPECT_EQ(out.at<cv::Vec4b>(3, 3)[3], mask.at<unsigned char>(3, 3));
}

TEST(MVServerPreprocessor, CenterFillPadsWhereTheCropLeavesThePicture) {
    const cv::Mat src = source(100, 100, 4, 255);
    const cv::Mat mask(100, 100, CV_8UC1, cv::Scalar(255));
    // s = 0.5; x = trunc(-12.5) = -12, y = 25, 50 x 50: 12 transparent columns on the left only.
    const Server::Box box{0.125f, 0.5f, 0.5f, 0.25f};
    cv::Mat out;
    ASSERT_TRUE(Server::mergedImageOnCPU(src, mask, box, VQE::MV_MASK_MERGE_ORIGIN, VQE::MV_TARGET_ALIGN_CENTER_FILL,
                                         out));
    ASSERT_EQ(out.cols, 100);
    ASSERT_EQ(out.rows, 100);
    // 12 of 50 crop columns are padding: about 24 output columns.
    for (int x = 0; x < 22; ++x) EXPECT_EQ(out.at<cv::Vec4b>(50, x), cv::Vec4b(0, 0, 0, 0)) << x;
    for (int x = 26; x < 100; ++x) EXPECT_EQ(out.at<cv::Vec4b>(50, x)[3], 255) << x;
    // Every row is picture (no padding above or below), and the crop starts at source column 0.
    for (int y = 0; y < 100; y += 9) EXPECT_EQ(out.at<cv::Vec4b>(y, 99)[3], 255) << y;
    EXPECT_NEAR(out.at<cv::Vec4b>(50, 99)[0], src.at<cv::Vec4b>(50, 37)[0], 2);
}

TEST(MVServerPreprocessor, UnsupportedInputsFailTheRun) {
    const Server::Box whole{0.5f, 0.5f, 1.f, 1.f};
    cv::Mat out;
    calv_test::LogCapture log;
    EXPECT_FALSE(Server::mergedImageOnCPU(source(10, 10, 2, 0), cv::Mat(10, 10, CV_8UC1, cv::Scalar(9)), whole,
                                          VQE::MV_MASK_MERGE_REPLACE, VQE::MV_TARGET_ALIGN_ORIGIN, out));
    EXPECT_TRUE(log.contains("VQEMVServerAlgoPreprocessor::mergedImageOnCPU  origin image format is not support"));
    EXPECT_TRUE(out.empty());
    EXPECT_FALSE(Server::mergedImageOnCPU(source(10, 10, 4, 0), cv::Mat(10, 10, CV_8UC2, cv::Scalar(9, 9)), whole,
                                          VQE::MV_MASK_MERGE_REPLACE, VQE::MV_TARGET_ALIGN_ORIGIN, out));
    // A 1 x 1 mask gives scale 0: the "centerFill" crop has no pixels.
    const unsigned char one = 255;
    Server::Box box;
    ASSERT_TRUE(Server::getAnchorAndScale(&one, 1, 1, 1, box));
    EXPECT_FLOAT_EQ(box.scaleX, 0.f);
    EXPECT_FALSE(Server::mergedImageOnCPU(source(10, 10, 4, 0), cv::Mat(1, 1, CV_8UC1, cv::Scalar(255)), box,
                                          VQE::MV_MASK_MERGE_REPLACE, VQE::MV_TARGET_ALIGN_CENTER_FILL, out));
}

TEST(MVServerPreprocessor, SourcePathsFollowTheTemplateFolderRule) {
    Server server(nullptr);
    server.setSourceRule("/tpl", {"/app/1.png"});
    std::string file;
    EXPECT_TRUE(server.sourcePath("/app/1.png", file));
    EXPECT_EQ(file, "/app/1.png");
    EXPECT_FALSE(server.sourcePath("/etc/passwd", file));  // absolute, not the app's
    EXPECT_FALSE(server.sourcePath("../x", file));          // leaves the template folder
    EXPECT_TRUE(server.sourcePath("pics/a.png", file));
    EXPECT_EQ(file, "/tpl/pics/a.png");
    EXPECT_FALSE(server.sourcePath("", file));
    calv_test::LogCapture log;
    EXPECT_FALSE(server.process({}));
    EXPECT_TRUE(log.contains("VQEMVServerAlgoPreprocessor::process  effectManager is null"));
}

}  // namespace
