#include "algorithm_graph/Algorithm/Bling/StableDetector.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

namespace vorpa {
namespace bling {

namespace {

constexpr float kStableDistance = 2.0f;

class STABLE_DETECTOR_Impl : public STABLE_DETECTOR {
public:
    STABLE_DETECTOR_Impl(int nfeatures, double scaleFactor, int nlevels, int edgeThreshold, int scoreType,
                         int patchSize, StableHistory* history)
        : m_nfeatures(nfeatures), m_scaleFactor(scaleFactor), m_nlevels(nlevels), m_edgeThreshold(edgeThreshold),
          m_scoreType(scoreType), m_patchSize(patchSize), m_history(history) {}

    void detect(cv::InputArray image, std::vector<cv::KeyPoint>& keypoints, cv::InputArray mask) override;

private:
    void responses(const cv::Mat& bordered, int border, std::vector<cv::KeyPoint>& keypoints) const;
    std::vector<cv::KeyPoint> stable(const std::vector<cv::KeyPoint>& found) const;

    int m_nfeatures;
    double m_scaleFactor;
    int m_nlevels;
    int m_edgeThreshold;
    int m_scoreType;
    int m_patchSize;
    StableHistory* m_history;
};

// Harris (0) or Shi-Tomasi (1) responses over a 7 x 7 block of Sobel gradients.
void STABLE_DETECTOR_Impl::responses(const cv::Mat& img, int border, std::vector<cv::KeyPoint>& keypoints) const {
    const int blockSize = 7;
    CV_Assert(img.type() == CV_8UC1 && blockSize * blockSize <= 2048);
    const int r = blockSize / 2;
    const double scale = 1.0 / (4.0 * blockSize * 255.0);
    const double scale4 = scale * scale * scale * scale;
    for (cv::KeyPoint& kp : keypoints) {
        const int x0 = cvRound(kp.pt.x) + border - r;
        const int y0 = cvRound(kp.pt.y) + border - r;
        double a = 0, b = 0, c = 0;
        for (int y = y0; y < y0 + blockSize; ++y) {
            const uchar* up = img.ptr<uchar>(y - 1);
            const uchar* row = img.ptr<uchar>(y);
            const uchar* down = img.ptr<uchar>(y + 1);
            for (int x = x0; x < x0 + blockSize; ++x) {
                const int ix = 2 * (row[x + 1] - row[x - 1]) + (up[x + 1] - up[x - 1]) + (down[x + 1] - down[x - 1]);
                const int iy = 2 * (down[x] - up[x]) + (down[x - 1] - up[x - 1]) + (down[x + 1] - up[x + 1]);
                a += double(ix) * ix;
                b += double(iy) * iy;
                c += double(ix) * iy;
            }
        }
        if (m_scoreType == 0) {
            kp.response = float((a * b - c * c - 0.04 * (a + b) * (a + b)) * scale4);
        } else {
            kp.response = float(((a + b) / 2 - std::sqrt(c * c + ((b - a) / 2) * ((b - a) / 2))) * scale4);
        }
    }
}

std::vector<cv::KeyPoint> STABLE_DETECTOR_Impl::stable(const std::vector<cv::KeyPoint>& found) const {
    const StableHistory& h = *m_history;
    const size_t m = std::min({h.last.size(), h.secondLast.size(), h.thirdLast.size()});
    const float d2 = kStableDistance * kStableDistance;
    auto near = [d2](const cv::KeyPoint& a, const cv::KeyPoint& b) {
        const float dx = a.pt.x - b.pt.x, dy = a.pt.y - b.pt.y;
        return dx * dx + dy * dy < d2;
    };
    std::vector<cv::KeyPoint> kept;
    for (const cv::KeyPoint& p : found) {
        bool n1 = false, n2 = false, n3 = false;
        for (size_t j = 0; j < m && !(n1 && n2 && n3); ++j) {
            n1 = n1 || near(p, h.last[j]);
            n2 = n2 || near(p, h.secondLast[j]);
            n3 = n3 || near(p, h.thirdLast[j]);
        }
        if (n1 && n2 && n3) kept.push_back(p);
    }
    return kept;
}

void STABLE_DETECTOR_Impl::detect(cv::InputArray input, std::vector<cv::KeyPoint>& keypoints, cv::InputArray) {
    if (input.empty()) return;
    cv::Mat image = input.getMat();
    if (image.type() != CV_8UC1) cv::cvtColor(image, image, cv::COLOR_BGR2GRAY);
    const int border =
        std::max(m_edgeThreshold, std::max(int(std::ceil((m_patchSize / 2) * std::sqrt(2.0))), 4)) + 1;
    const std::vector<int> quotas = levelQuotas(m_nfeatures, m_scaleFactor, m_nlevels);

    std::vector<cv::Mat> levels(static_cast<size_t>(m_nlevels));
    std::vector<std::vector<cv::KeyPoint>> perLevel(static_cast<size_t>(m_nlevels));
    std::vector<cv::KeyPoint> all;
    for (int i = 0; i < m_nlevels; ++i) {
        const double s = std::pow(m_scaleFactor, i);
        const cv::Size size(cvRound(image.cols / s), cvRound(image.rows / s));
        // A level with no pixels (a frame one pixel wide) holds no corners,
        // and neither does any level made from it.
        if (size.width < 1 || size.height < 1 || (i > 0 && levels[size_t(i - 1)].empty())) continue;
        cv::Mat level;
        if (i == 0) {
            level = image;
        } else {
            cv::resize(levels[size_t(i - 1)](cv::Rect(border, border, levels[size_t(i - 1)].cols - 2 * border,
                                                      levels[size_t(i - 1)].rows - 2 * border)),
                       level, size, 0, 0, cv::INTER_LINEAR);
        }
        cv::copyMakeBorder(level, levels[size_t(i)], border, border, border, border, cv::BORDER_REFLECT_101);
        std::vector<cv::KeyPoint>& found = perLevel[size_t(i)];
        if (size.width > 0 && size.height > 0) {
            cv::FAST(level, found, 20, true, cv::FastFeatureDetector::TYPE_9_16);
            cv::KeyPointsFilter::retainBest(found, 2 * quotas[size_t(i)]);
        }
        for (cv::KeyPoint& kp : found) {
            kp.octave = i;
            kp.size = float(m_patchSize * s);
        }
        responses(levels[size_t(i)], border, found);
    }
    if (m_scoreType == 1) {
        double sum = 0;
        size_t n = 0;
        for (const auto& found : perLevel) {
            for (const cv::KeyPoint& kp : found) sum += kp.response;
            n += found.size();
        }
        const double floor = n ? 0.1 * sum / double(n) : 0.0;
        for (auto& found : perLevel)
            found.erase(std::remove_if(found.begin(), found.end(),
                                       [floor](const cv::KeyPoint& kp) { return kp.response < floor; }),
                        found.end());
    }
    for (int i = 0; i < m_nlevels; ++i) {
        std::vector<cv::KeyPoint>& found = perLevel[size_t(i)];
        cv::KeyPointsFilter::retainBest(found, quotas[size_t(i)]);
        const float s = float(std::pow(m_scaleFactor, i));
        for (cv::KeyPoint& kp : found) {
            kp.pt *= s;
            all.push_back(kp);
        }
    }
    StableHistory& h = *m_history;
    if (h.frameSize != image.size()) {
        // Points of another frame size say nothing about this one.
        h.clear();
        h.frameSize = image.size();
    }
    keypoints = h.detections >= 3 ? stable(all) : all;
    h.thirdLast = std::move(h.secondLast);
    h.secondLast = std::move(h.last);
    h.last = all;
    ++h.detections;
}

}  // namespace

cv::Ptr<STABLE_DETECTOR> STABLE_DETECTOR::create(int nfeatures, double scaleFactor, int nlevels, int edgeThreshold,
                                                 int scoreType, int patchSize, StableHistory* history) {
    return cv::makePtr<STABLE_DETECTOR_Impl>(nfeatures, scaleFactor, nlevels, edgeThreshold, scoreType, patchSize,
                                             history);
}

std::vector<int> STABLE_DETECTOR::levelQuotas(int nfeatures, double scaleFactor, int nlevels) {
    std::vector<int> quotas(size_t(std::max(nlevels, 0)));
    if (nlevels < 1) return quotas;
    const double f = 1.0 / scaleFactor;
    double share = nfeatures * (1 - f) / (1 - std::pow(f, nlevels));
    int sum = 0;
    for (int i = 0; i < nlevels - 1; ++i) {
        quotas[size_t(i)] = cvRound(share);
        sum += quotas[size_t(i)];
        share *= f;
    }
    quotas[size_t(nlevels - 1)] = std::max(nfeatures - sum, 0);
    return quotas;
}

}  // namespace bling
}  // namespace vorpa
