#include "effect/AudioProcess/AudioProcess.h"

#include <atomic>
#include <chrono>
#include <cstdlib>

#include "effect/AudioProcess/AProcessCore.h"
#include "foundation/log/VQELog.h"

namespace VQE {

// ---------------------------------------------------------------- packet

bool vqe_pcm_packet::allocPkt(int32_t first, int32_t second) {
    clearPkt();
    if (first < 0 || second < 0 || first > INT32_MAX - second) {
        VQE_LOGE("vqe_pcm_packet: plane sizes %d + %d refused", first, second);
        return false;
    }
    const size_t total = static_cast<size_t>(first) + static_cast<size_t>(second);
    if (total == 0) return true;
    auto* block = static_cast<uint8_t*>(std::malloc(total));
    if (!block) return false;
    capacity = first + second;
    data0 = block;
    data1 = second ? block + first : nullptr;
    ownsData = true;
    return true;
}

void vqe_pcm_packet::clearPkt() {
    if (!ownsData) return;
    std::free(data0);
    data0 = data1 = nullptr;
    samples = 0;
    tag = 0;
    // The block is gone: nothing may be copied into it any more.
    capacity = 0;
    ownsData = false;
}

// ---------------------------------------------------------------- records

void vqe_aprocess_param::notify() {
    {
        std::lock_guard<std::mutex> lock(mutex);
        done = true;
    }
    cond.notify_all();
}

bool vqe_aprocess_param::waitResult() {
    std::unique_lock<std::mutex> lock(mutex);
    return cond.wait_for(lock, std::chrono::nanoseconds(kWaitNanoseconds), [this] { return done; });
}

// ---------------------------------------------------------------- facade

namespace {

// Chains run on different threads: the id counter is shared by all of them.
std::atomic<int32_t> g_processorIdCounter{0};

bool isOneKind(int64_t kind) { return kind > 0 && (kind & (kind - 1)) == 0; }

}  // namespace

AudioProcess::AudioProcess() = default;

AudioProcess::~AudioProcess() { AudioProcess::stop(); }

void AudioProcess::start(bool threaded) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_core) {
        delByTypeLocked(-1);
        m_core->stop();
        m_core.reset();
    }
    if (threaded)
        m_core = std::make_unique<AProcessCoreASync>();
    else
        m_core = std::make_unique<AProcessCoreSync>();
    m_core->start();
}

void AudioProcess::stop() {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_core) return;
    delByTypeLocked(-1);
    m_core->stop();
    m_core.reset();
}

int AudioProcess::addProcessor(const std::shared_ptr<vqe_aprocess_create_info>& info) {
    if (!info || !isOneKind(info->kind)) {
        VQE_LOGE("Unexpected input Audio Processor type %llx",
                 static_cast<unsigned long long>(info ? info->kind : 0));
        return -1;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_core) return -1;
    if (info->id <= 0) info->id = (g_processorIdCounter.fetch_add(1) + 101) & 0xFFFFFF;
    return m_core->perfProcessorOperation(0, info);
}

int AudioProcess::delProcessor(int id) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_core) return -1;
    auto info = std::make_shared<vqe_aprocess_del_info>();
    info->id = id;
    return m_core->perfProcessorOperation(0, info);
}

// A public call takes the lock like every other: without it, it could reach
// a core that a concurrent stop is deleting.
int AudioProcess::delProcessorByType(int64_t mask) {
    std::lock_guard<std::mutex> lock(m_mutex);
    return delByTypeLocked(mask);
}

int AudioProcess::delByTypeLocked(int64_t mask) {
    if (!m_core) return -1;
    auto info = std::make_shared<vqe_aprocess_del_info>();
    info->kind = mask;
    return m_core->perfProcessorOperation(0, info);
}

void AudioProcess::flush() {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_core) m_core->perfProcessorOperation(0, std::make_shared<vqe_aprocess_param>(vqe_aprocess_param::kFlush));
}

int AudioProcess::onDataIn(vqe_pcm_packet& packet) {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_core ? m_core->onDataIn(packet) : -1;
}

bool AudioProcess::getDataOut(vqe_pcm_packet& packet) {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_core && m_core->getDataOut(packet);
}

int AudioProcess::perfProcessorOperation(int id, const std::shared_ptr<vqe_aprocess_param>& param) {
    if (!param) return -1;
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_core ? m_core->perfProcessorOperation(id, param) : -1;
}

int AudioProcess::perfProcessorOperationByType(int64_t mask, const std::shared_ptr<vqe_aprocess_param>& param) {
    if (!param) return -1;
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_core ? m_core->perfProcessorOperationByType(mask, param) : -1;
}

int AudioProcess::setProcessorActive(int id, bool active) {
    auto info = std::make_shared<vqe_aprocess_active_info>();
    info->active = active;
    return perfProcessorOperation(id, info);
}

int AudioProcess::setProcessorActiveByType(int64_t mask, bool active) {
    auto info = std::make_shared<vqe_aprocess_active_info>();
    info->active = active;
    return perfProcessorOperationByType(mask, info);
}

}  // namespace VQE
