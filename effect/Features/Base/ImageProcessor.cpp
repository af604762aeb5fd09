#include "effect/Features/Base/ImageProcessor.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>

#include "effect/base/ImageLoadingTask.h"
#include "effect/base/ImageManager.h"
#include "render_core/util/message/MessageCenter.h"

namespace VQE {

namespace {
constexpr double kNoError = 10000.0;
constexpr size_t kStepHistory = 5;
constexpr double kMaxAveragedStep = 5.0;
}  // namespace

ImageProcessor::ImageProcessor() = default;

ImageProcessor::~ImageProcessor() { dropAllTasks(); }

void ImageProcessor::initialize(const std::vector<std::string>& paths, float fps, ImageManager* imageManager) {
    if (m_initialized) return;
    m_imagePaths = paths;
    m_frameCount = static_cast<int32_t>(paths.size());
    m_rangeLength = m_frameCount;
    m_rangeStart = 0;
    m_rangeEnd = m_frameCount - 1;
    m_imageManager = imageManager;
    m_fps = fps;
    m_preloadErrMargin = m_preloadMarginAt30 * fps / 30.f;
    decidePreloadFrameToUse();
    doPreloadFrame(0, 1);
    m_initialized = true;
}

void ImageProcessor::setFps(float fps) {
    m_fps = fps;
    if (m_preloadMarginAt30 >= 0) m_preloadErrMargin = m_preloadMarginAt30 * fps / 30.f;
}

void ImageProcessor::setPreloadErrMargin(float margin) {
    if (margin < 0) return;
    m_preloadErrMargin = margin;
    m_preloadMarginAt30 = -1.f;
}

void ImageProcessor::setDuration(double seconds) {
    if (seconds <= 0 || m_rangeLength <= 0 || m_stretchMode != PROCESSOR_STRETCH_DURATION) return;
    setFps(static_cast<float>(m_rangeLength / seconds));
    m_loopCount = 1;
}

void ImageProcessor::setPlay(float times) { playFromTo(0, m_frameCount - 1, times, false); }

void ImageProcessor::playFromTo(int32_t from, int32_t to, float times, bool reverse) {
    const int32_t n = m_frameCount;
    if (n < 1) return;
    m_playing = true;
    m_appear = true;
    m_pauseMask = 0;
    m_direction = reverse ? -1 : 1;
    m_rangeStart = std::max(from, 0) % n;
    m_rangeEnd = std::max(to, 0) % n;
    const int32_t g = m_rangeEnd - m_rangeStart;
    m_rangeLength = g * m_direction < 0 ? n - std::abs(g) + 1 : std::abs(g) + 1;
    const double whole = std::trunc(static_cast<double>(times));
    m_loopCount = static_cast<int32_t>(whole);
    m_lastLoopFraction = (static_cast<double>(times) - whole) * m_rangeLength;
    if (m_animationEnd) {
        m_position = 0;
        m_loopsDone = 0;
    }
    m_animationEnd = false;
    animEventCallback(VQS::VQE_ANIMATION_START);
    doPreloadFrame(0, 1);
    decidePreloadFrameToUse();
}

void ImageProcessor::setReset() {
    m_position = 0;
    m_loopsDone = 0;
    m_lastTime = 0;
    m_animationEnd = false;
    m_frameFetched = false;
    doPreloadFrame(0, 1);
}

void ImageProcessor::updateImagePaths(const std::vector<std::string>& paths) {
    // Tasks are keyed by frame index: with new paths every old task decodes
    // the wrong file, so none of them may be kept.
    dropAllTasks();
    m_imagePaths = paths;
    m_frameCount = static_cast<int32_t>(paths.size());
    m_rangeLength = m_frameCount;
    m_rangeStart = 0;
    m_rangeEnd = m_frameCount - 1;
    m_position = 0;
    doPreloadFrame(0, 1);
    decidePreloadFrameToUse();
}

void ImageProcessor::gotoFrame(int32_t index) {
    m_position = index;
    m_lastTime = m_position / rate();
    doPreloadFrame(0, 1);
    decidePreloadFrameToUse();
}

void ImageProcessor::gotoTimeStamp(double t) {
    m_position = t * rate();
    m_lastTime = t;
    doPreloadFrame(0, 1);
    decidePreloadFrameToUse();
}

int32_t ImageProcessor::getRealIndex(double position) const {
    const int32_t L = m_rangeLength;
    const int32_t n = m_frameCount;
    if (L < 1 || n < 1) return 0;
    int64_t i = static_cast<int64_t>(std::trunc(m_direction * position));
    i %= L;
    i = (i + m_rangeStart) % n;
    if (i < 0) i += n;
    return static_cast<int32_t>(i);
}

double ImageProcessor::getPreloadIndexError(int32_t index, double position) const {
    const int32_t L = m_rangeLength;
    const int32_t n = m_frameCount;
    if (L < 1) return kNoError;
    int32_t c = (index - m_rangeStart) * m_direction;
    if (c < 0) c += n;
    if (c > L) return kNoError;
    double q = position - L * std::trunc(std::trunc(position) / L);
    if (q < 0) q += L;
    const double e = std::fabs(q - c);
    return std::min(n - e, e);
}

void ImageProcessor::decidePreloadFrameToUse() {
    const int32_t r = getRealIndex(m_position);
    if (m_chosenFrame.first >= 0 && m_chosenFrame.first == r) return;
    double best = kNoError;
    std::pair<int32_t, std::shared_ptr<ImageLoadingTask>> chosen{-1, nullptr};
    for (const auto& [index, task] : m_preloadTasks) {
        if (!task || task->getStatus() != ImageLoadingTask::STATUS_DECODED) continue;
        if (index == r) {
            m_chosenFrame = {index, task};
            return;
        }
        const double err = getPreloadIndexError(index, m_position);
        if (err < best && err < m_preloadErrMargin) {
            chosen = {index, task};
            best = err;
        }
    }
    if (best > m_preloadErrMargin) {
        for (const auto& [index, task] : m_preloadTasks) {
            if (!task || task->getStatus() != ImageLoadingTask::STATUS_DECODING) continue;
            const double err = getPreloadIndexError(index, m_position);
            if (err < m_preloadErrMargin && err < best) {
                chosen = {index, task};
                best = err;
                break;
            }
        }
    }
    if (best > m_preloadErrMargin) chosen = {-1, nullptr};
    m_chosenFrame = chosen;
}

void ImageProcessor::doPreloadFrame(double offset, double step) {
    std::set<int32_t> stale;
    const int32_t current = getRealIndex(m_position);
    for (const auto& entry : m_preloadTasks)
        if (entry.first != current) stale.insert(entry.first);
    const int32_t window = std::min(m_rangeLength, m_preloadCount);
    for (int32_t i = 0; i < window; ++i) {
        double h = m_position + offset + i * step;
        if (!isInfiniteLoop()) {
            if (m_loopsDone > m_loopCount || (m_loopsDone == m_loopCount && h >= m_lastLoopFraction))
                h = m_lastLoopFraction > 0 ? std::ceil(m_lastLoopFraction - 1) : m_rangeLength - 1;
        }
        const int32_t index = getRealIndex(h);
        stale.erase(index);
        if (m_preloadTasks.count(index) || !m_imageManager) continue;
        if (index < 0 || index >= static_cast<int32_t>(m_imagePaths.size())) continue;
        auto task = m_imageManager->add2DTask(m_imagePaths[index], m_premultiplied);
        if (task) m_preloadTasks[index] = task;
    }
    for (int32_t index : stale) {
        auto it = m_preloadTasks.find(index);
        if (it == m_preloadTasks.end()) continue;
        if (index != m_chosenFrame.first && it->second) it->second->cancel();
        m_preloadTasks.erase(it);
    }
}

void ImageProcessor::stepTo(double t) {
    m_chosenFrame = {-1, nullptr};
    if (m_rangeLength < 1) return;
    const bool fetched = m_frameFetched;
    m_frameFetched = false;
    if (!m_playing || m_pauseMask != 0 || (!fetched && m_tickByVisibility)) return;

    const double d = t - m_lastTime;
    if (!(m_rangeLength <= 1 && isInfiniteLoop())) m_position += m_fps > 0 ? d * m_fps : 1.0;
    const int32_t L = m_rangeLength;
    if (m_position >= L) {
        const int32_t k = static_cast<int32_t>(std::trunc(m_position / L));
        m_position -= static_cast<double>(k) * L;
        m_loopsDone += k;
        if (isInfiniteLoop()) animEventCallback(VQS::VQE_ANIMATION_LOOP_END);
    }
    if (!isInfiniteLoop() &&
        (m_loopsDone > m_loopCount || (m_loopsDone == m_loopCount && m_position >= m_lastLoopFraction))) {
        doAnimEnd();
    }
    decidePreloadFrameToUse();

    if (m_stepHistory.size() >= kStepHistory) m_stepHistory.pop_front();
    if (d > 0 && m_fps > 0 && d * m_fps < kMaxAveragedStep) m_stepHistory.push_back(d * m_fps);
    double average = 1.0;
    if (!m_stepHistory.empty()) {
        double sum = 0;
        for (double s : m_stepHistory) sum += s;
        average = std::max(1.0, sum / m_stepHistory.size());
    }
    if (m_rangeLength > 1) doPreloadFrame(average, average);
    m_lastTime = t;
}

void ImageProcessor::stopAtEnd() {
    if (m_lastLoopFraction > 0) {
        m_position = std::ceil(m_lastLoopFraction - 1);
        m_loopsDone = m_loopCount;
    } else {
        m_position = m_rangeLength - 1;
        m_loopsDone = m_loopCount - 1;
    }
    m_playing = false;
    if (m_hideWhenPlayEnd) m_appear = false;
    m_animationEnd = true;
}

void ImageProcessor::doAnimEnd() {
    stopAtEnd();
    m_lastTime = m_position / rate();
    if (!m_imagePaths.empty()) {
        const std::string& first = m_imagePaths.front();
        const size_t slash = first.rfind('/');
        const std::string folder = slash == std::string::npos ? std::string() : first.substr(0, slash + 1);
        VRC::MessageCenter::postMessage(MSG_SEQUENCE_END, 5, 0, folder.c_str());
        animEventCallback(VQS::VQE_ANIMATION_END);
    }
}

VRC::Texture* ImageProcessor::getFrame(bool flag) {
    if (m_imagePaths.empty()) return nullptr;
    m_frameFetched = true;
    if (!m_appear) return nullptr;
    int32_t index = getRealIndex(m_position);
    if (m_playing && m_pauseMask == 0 && m_chosenFrame.first >= 0) index = m_chosenFrame.first;
    if (!m_imageManager || index < 0 || index >= static_cast<int32_t>(m_imagePaths.size())) return nullptr;
    return m_imageManager->getTexture2D(m_imagePaths[index], flag, m_premultiplied);
}

std::vector<int32_t> ImageProcessor::getPreloadIndices() const {
    std::vector<int32_t> out;
    for (const auto& entry : m_preloadTasks) out.push_back(entry.first);
    return out;
}

void ImageProcessor::dropAllTasks() {
    for (auto& entry : m_preloadTasks)
        if (entry.second) entry.second->cancel();
    m_preloadTasks.clear();
    m_chosenFrame = {-1, nullptr};
}

}  // namespace VQE
