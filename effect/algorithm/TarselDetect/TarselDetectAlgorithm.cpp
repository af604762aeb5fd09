#include "effect/algorithm/TarselDetect/TarselDetectAlgorithm.h"

#include <chrono>
#include <cstring>

#include "effect/algorithm/DetectorWrapperSupport.h"
#include "foundation/log/VQELog.h"
#include "vision/api/TarselApi.h"

namespace VQE {

namespace {

constexpr int kWorkerStack = 131072;

// The scanner reads four bytes per pixel (RGBA or BGRA).
bool isFourBytesPerPixel(int32_t format) { return format == 0 || format == 1; }

int32_t setHint(void* scanner, int32_t kind, float value) {
    return vision::callModule(&vision::TarselApi::Tarsel_SetDecodeHint, vision::kVisionNoModule, scanner, kind,
                              value);
}

}  // namespace

bool checkExtParam(const vqe_tarsel_detect_ext_param_st& p) {
    return p.roiLeft + p.roiWidth <= 1.0f && p.roiHeight > 0.0f && p.roiWidth > 0.0f && p.roiTop >= 0.0f &&
           p.roiLeft >= 0.0f && p.roiTop + p.roiHeight <= 1.0f;
}

void TarselDetectAlgorithm::WorkerDeleter::operator()(SimpleThread<TarselDetectAlgorithm>* thread) const {
    if (!thread) return;
    thread->join();
    delete thread;
}

TarselDetectAlgorithm::TarselDetectAlgorithm() : m_sharedResult(std::make_shared<algorithm_result_tarsel_st>()) {
    // Two base slots, never filled: the published record is the shared one.
    useBitAndSlots<algorithm_result_tarsel_st>(16, m_type, m_results);
    VRC::MessageCenter::attachMsgReceiver(kSteerMessage, this);
}

TarselDetectAlgorithm::~TarselDetectAlgorithm() {
    release();
    VRC::MessageCenter::detachMsgReceiver(kSteerMessage, this);
}

int TarselDetectAlgorithm::registerAlgorithm() { return registerWrapper<TarselDetectAlgorithm>(16); }

int TarselDetectAlgorithm::init(ResourceFinder*) {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (m_scanner) return 0;
    void* scanner = nullptr;
    const int32_t code =
        vision::callModule(&vision::TarselApi::Tarsel_CreateHandle, vision::kVisionNoModule, &scanner);
    if (code == 0 && scanner) {
        m_scanner = scanner;
        // A wrapper initialised again after release gets a working scanning thread.
        m_stop = false;
        setHint(m_scanner, 6, 1.0f);
        setHint(m_scanner, 2, 255.0f);
        return 0;
    }
    if (scanner) vision::callModule(&vision::TarselApi::Tarsel_Release, vision::kVisionNoModule, scanner);
    VQE_LOG(6, "Init Tarsel detection fail!");
    return kInitFailed;
}

void TarselDetectAlgorithm::release() {
    {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        m_stop = true;
    }
    m_signal.notify_all();
    // Joins the thread: it returns once it sees the stop flag.
    m_scanWorker.reset();
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (m_scanner) vision::callModule(&vision::TarselApi::Tarsel_Release, vision::kVisionNoModule, m_scanner);
    m_scanner = nullptr;
    m_framePending = false;
    m_idle.notify_all();
}

int TarselDetectAlgorithm::getAdditionalResources(const char* const*& list) {
    list = nullptr;
    return 0;
}

int TarselDetectAlgorithm::process(const uint8_t* data, int32_t width, int32_t height, int32_t rotation,
                                   int32_t pixelFormat, VRC::CBundle& bundle, float scaleX, float scaleY,
                                   EffectInterface* effect) {
    m_intakeFormat = pixelFormat;
    return AlgorithmBase::process(data, width, height, rotation, pixelFormat, bundle, scaleX, scaleY, effect);
}

int TarselDetectAlgorithm::processTask(AlgorithmFrameTask* frameTask, EffectInterface* effect,
                                       CpuImageBuffer* image) {
    if (image) m_intakeFormat = image->pixelFormat;
    return AlgorithmBase::processTask(frameTask, effect, image);
}

vqe_tarsel_detect_ext_param_st TarselDetectAlgorithm::currentParam() const {
    return m_extParam ? m_extParam->tarselDetectExtParam : vqe_tarsel_detect_ext_param_st{};
}

AlgorithmTask* TarselDetectAlgorithm::generateTask(const uint8_t* data, int32_t width, int32_t height,
                                                   int32_t rotation, VRC::CBundle&, double, float scaleX,
                                                   float scaleY) {
    std::unique_lock<std::recursive_mutex> lock(m_lock, std::try_to_lock);
    // Lock held: the scanning thread is busy and this frame is dropped.
    if (lock.owns_lock()) {
        if (!m_scanner) return nullptr;
        if (!data || width < 1 || height < 1) {
            VQE_LOG(6, "TarselDetectAlgorithm: no frame to scan (%dx%d)", width, height);
        } else if (!isFourBytesPerPixel(m_intakeFormat)) {
            // The scanner reads width x height x 4 bytes: a smaller frame would be overrun.
            VQE_LOG(6, "TarselDetectAlgorithm: pixel format %d refused, 4 bytes per pixel needed", m_intakeFormat);
        } else if (currentParam().synchronous) {
            InputFrame frame;
            frame.image = CpuImageBuffer::wrap(const_cast<uint8_t*>(data), width, height, m_intakeFormat);
            if (frame.image) {
                frame.image->orientation = rotation;
                frame.image->scaleX = scaleX;
                frame.image->scaleY = scaleY;
                frame.param = currentParam();
                doExecute(frame);
            }
        } else {
            if (!m_scanWorker) {
                m_scanWorker.reset(new SimpleThread<TarselDetectAlgorithm>(this, &TarselDetectAlgorithm::execute));
                m_scanWorker->start(kWorkerStack);
            }
            if (!m_input.image || m_input.image->width != width || m_input.image->height != height) {
                m_input.image = CpuImageBuffer::createOwned(width, height, 4, m_intakeFormat);
            }
            if (!m_input.image) {
                VQE_LOG(6, "TarselDetectAlgorithm: no memory for a %dx%d frame", width, height);
            } else {
                std::memcpy(m_input.image->data, data, static_cast<size_t>(width) * height * 4);
                m_input.image->pixelFormat = m_intakeFormat;
                m_input.image->orientation = rotation;
                m_input.image->scaleX = scaleX;
                m_input.image->scaleY = scaleY;
                m_input.param = currentParam();
                m_framePending = true;
                m_signal.notify_all();
            }
        }
    }
    return new TarselDetectTask();
}

void TarselDetectAlgorithm::execute() {
    for (;;) {
        std::unique_lock<std::recursive_mutex> lock(m_lock);
        while (!m_scanner || !m_framePending) {
            if (m_stop) return;
            m_signal.wait(lock);
        }
        if (m_stop) return;
        doExecute(m_input);
        m_framePending = false;
        m_idle.notify_all();
    }
}

bool TarselDetectAlgorithm::waitIdle(int timeoutMs) {
    std::unique_lock<std::recursive_mutex> lock(m_lock);
    return m_idle.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return !m_framePending; });
}

void TarselDetectAlgorithm::setDecodeHint(const vqe_tarsel_detect_ext_param_st& param) {
    setHint(m_scanner, 8, param.synchronous ? 1.0f : 0.0f);
    setHint(m_scanner, 10, param.hint ? 1.0f : 0.0f);
}

void TarselDetectAlgorithm::doExecute(const InputFrame& frame) {
    m_sharedResult->clear();
    const LustrinEngine::SharePtr<CpuImageBuffer> image = frame.image;
    if (!image || !image->data) return;
    const vqe_tarsel_detect_ext_param_st& param = frame.param;
    int status = 0;
    if (param.roiEnabled && !checkExtParam(param)) {
        status = kStatusBadRegion;
    } else {
        setDecodeHint(param);
        const int32_t w = image->width;
        const int32_t h = image->height;
        int32_t left = 0, top = 0, regionWidth = w, regionHeight = h;
        if (param.roiEnabled) {
            left = static_cast<int32_t>(param.roiLeft * static_cast<float>(w));
            top = static_cast<int32_t>(param.roiTop * static_cast<float>(h));
            regionWidth = static_cast<int32_t>(param.roiWidth * static_cast<float>(w));
            regionHeight = static_cast<int32_t>(param.roiHeight * static_cast<float>(h));
        }
        vision::TarselResult* result = nullptr;
        vision::callModule(&vision::TarselApi::Tarsel_Decode, vision::kVisionNoModule, m_scanner,
                           static_cast<const uint8_t*>(image->data), 0, w, h, w * 4, left, top, regionWidth,
                           regionHeight, 0, &result);
        if (result) {
            bool found = false;
            {
                std::lock_guard<std::mutex> guard(m_sharedResult->mutex);
                m_sharedResult->zoom_in_factor = result->zoom_in_factor;
                const int32_t count = result->codes ? result->code_count : 0;
                for (int32_t k = 0; k < count; ++k) {
                    const vision::TarselCode& in = result->codes[k];
                    vqe_tarsel_code out;
                    out.type = in.type;
                    if (in.text) out.text = in.text;
                    for (int32_t p = 0; in.points && p < in.point_count; ++p)
                        out.points.push_back({in.points[p].x, in.points[p].y});
                    m_sharedResult->codes.push_back(std::move(out));
                }
                found = !m_sharedResult->codes.empty() || m_sharedResult->zoom_in_factor > 0.0f;
            }
            if (found) status = kStatusFound;
            VQE_LOG(3, "tarsel result, code count: %d, zoom_in_factor: %f", result->code_count,
                    static_cast<double>(result->zoom_in_factor));
        }
    }
    if (status != 0) ntfClient(status);
}

void TarselDetectAlgorithm::ntfClient(int status) {
    if (m_mute.load()) return;
    VRC::MessageCenter::postMessage(kStatusMessage, status, 0, "");
}

bool TarselDetectAlgorithm::Update(unsigned int msgId, long first, long, const char*) {
    if (msgId != static_cast<unsigned int>(kSteerMessage)) return false;
    if (first == 1) m_mute.store(false);
    if (first == 0) m_mute.store(true);
    return false;
}

void TarselDetectAlgorithm::SetResult(VRC::CBundle& bundle) { bundle.SetHandle("tarsel", m_sharedResult.get()); }

algorithm_internal_result_st* TarselDetectAlgorithm::getResult(int) {
    return m_enabled.algorithmReq.any() ? m_sharedResult.get() : nullptr;
}

}  // namespace VQE
