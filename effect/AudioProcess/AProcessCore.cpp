#include "effect/AudioProcess/AProcessCore.h"

#include <chrono>
#include <cstring>
#include <map>

#include "foundation/Thread/MutexQue.h"
#include "foundation/log/VQELog.h"

namespace VQE {
namespace {

std::mutex& registryMutex() {
    static std::mutex m;
    return m;
}
std::map<int64_t, AudioProcessorCreator>& registry() {
    static std::map<int64_t, AudioProcessorCreator> creators;
    return creators;
}

// The factory step: the processor of the record's kind, or null (logged).
std::shared_ptr<AProcessUnit> createProcessor(const vqe_aprocess_create_info& info) {
    if (info.kind == 0) {
        VQE_LOGE("invalid Audio Processor by type %llx", static_cast<unsigned long long>(info.kind));
        return nullptr;
    }
    AudioProcessorCreator creator;
    {
        std::lock_guard<std::mutex> lock(registryMutex());
        auto it = registry().find(info.kind);
        if (it != registry().end()) creator = it->second;
    }
    std::shared_ptr<AProcessUnit> unit = creator ? creator(info) : nullptr;
    if (!unit) VQE_LOGE("no avalible Audio Processor by type %llx", static_cast<unsigned long long>(info.kind));
    return unit;
}

unsigned long long hex(int64_t v) { return static_cast<unsigned long long>(v); }

}  // namespace

void registerAudioProcessor(int64_t kind, AudioProcessorCreator creator) {
    std::lock_guard<std::mutex> lock(registryMutex());
    if (creator)
        registry()[kind] = std::move(creator);
    else
        registry().erase(kind);
}

// ---------------------------------------------------------------- shared core steps

bool AProcessCore::copyPkt(const vqe_pcm_packet& from, vqe_pcm_packet& to) {
    if (!to.data0 && !to.data1) return false;
    const bool copy0 = to.data0 && to.data0 != from.data0;
    const bool copy1 = from.data1 && to.data1 && to.data1 != from.data1;
    // The destination's capacity bounds what is written into it; a packet
    // that does not fit is refused whole rather than cut or overrun.
    const int64_t written = (copy0 ? static_cast<int64_t>(from.size0) : 0) + (copy1 ? static_cast<int64_t>(from.size1) : 0);
    if (from.size0 < 0 || from.size1 < 0 || written > to.capacity) return false;
    if ((copy0 && from.size0 > 0 && !from.data0) || (copy1 && from.size1 > 0 && !from.data1)) return false;

    to.format = from.format;
    to.sampleRate = from.sampleRate;
    to.channels = from.channels;
    to.tag = from.tag;
    to.samples = from.samples;
    if (to.data0) {
        if (copy0) {
            if (from.size0 > 0) std::memcpy(to.data0, from.data0, static_cast<size_t>(from.size0));
            to.size0 = from.size0;
        }
    }
    if (!from.data1) {
        to.data1 = nullptr;
        to.size1 = from.size1;
        return true;
    }
    if (!copy1) return true;
    if (from.size1 > 0) std::memcpy(to.data1, from.data1, static_cast<size_t>(from.size1));
    to.size1 = from.size1;
    return true;
}

void AProcessCore::queryList(std::vector<std::pair<int, int64_t>>& out) const {
    for (const auto& unit : m_list) out.emplace_back(unit->m_id, unit->m_type);
}

int AProcessCore::_onOperation(const vqe_aprocess_msg& msg) {
    int result = 0;
    const std::shared_ptr<vqe_aprocess_param>& param = msg.param;
    if (msg.kind != 0) {
        result = _perfOperationByType(msg.kind, param);
    } else if (msg.id != 0) {
        result = _perfOperation(msg.id, param);
    } else if (param) {
        switch (param->cmd) {
            case vqe_aprocess_param::kFlush:
                onFlush();
                break;
            case vqe_aprocess_param::kDelete: {
                const auto* del = dynamic_cast<const vqe_aprocess_del_info*>(param.get());
                if (del) result = del->kind != 0 ? _delProcessorByType(del->kind) : _delProcessor(del->id);
                break;
            }
            case vqe_aprocess_param::kCreate: {
                const auto* info = dynamic_cast<const vqe_aprocess_create_info*>(param.get());
                result = info ? _addProcessor(*info) : -1;
                break;
            }
            default:
                break;
        }
    }
    if (param) param->notify();
    return result;
}

int AProcessCore::_addProcessor(const vqe_aprocess_create_info& info) {
    if (m_map.count(info.id)) {
        VQE_LOGE("duplicate Audio Processor id %d", info.id);
        return -1;
    }
    if (info.pos >= 1 && !m_map.count(info.pos)) {
        VQE_LOGE("invalid Audio Processor pos %d", info.pos);
        return -1;
    }
    if (_getCountByType(info.kind) >= 1) {
        VQE_LOGE("add duplicate Audio Processor by type %llx", hex(info.kind));
        return -2;
    }
    std::shared_ptr<AProcessUnit> unit = createProcessor(info);
    if (!unit) return -1;
    unit->m_id = info.id;
    unit->m_type = info.kind;
    m_list.push_back(unit);
    m_map[info.id] = unit;
    return 0;
}

int AProcessCore::_getCountByType(int64_t mask) const {
    int n = 0;
    for (const auto& unit : m_list) n += (unit->m_type & mask) != 0;
    return n;
}

int AProcessCore::_perfOperation(int id, const std::shared_ptr<vqe_aprocess_param>& param) {
    auto it = m_map.find(id);
    if (it == m_map.end()) return -1;
    if (auto unit = it->second.lock()) unit->onParam(param);
    return 0;
}

int AProcessCore::_perfOperationByType(int64_t mask, const std::shared_ptr<vqe_aprocess_param>& param) {
    bool matched = false;
    int failure = 0;
    for (const auto& unit : m_list) {
        if ((unit->m_type & mask) == 0) continue;
        matched = true;
        const int r = unit->onParam(param);
        if (r < 0) failure = r;
    }
    if (failure < 0) return failure;
    return matched ? 0 : -1;
}

int AProcessCore::_delProcessor(int id) {
    if (m_map.erase(id) == 0) return 0;
    for (auto it = m_list.begin(); it != m_list.end(); ++it) {
        if ((*it)->m_id != id) continue;
        (*it)->onRelease();
        m_list.erase(it);
        break;
    }
    return 1;
}

int AProcessCore::_delProcessorByType(int64_t mask) {
    int removed = 0;
    for (auto it = m_list.begin(); it != m_list.end();) {
        if (((*it)->m_type & mask) == 0) {
            ++it;
            continue;
        }
        (*it)->onRelease();
        m_map.erase((*it)->m_id);
        it = m_list.erase(it);
        ++removed;
    }
    return removed;
}

void AProcessCore::processWork() {
    for (const auto& unit : m_list)
        if (unit->m_active) unit->onProcess(m_work, 0);
}

// ---------------------------------------------------------------- synchronous core

void AProcessCoreSync::onFlush() {
    for (const auto& unit : m_list) unit->onFlush();
}

int AProcessCoreSync::onDataIn(vqe_pcm_packet& packet) {
    m_input = &packet;
    return 0;
}

bool AProcessCoreSync::getDataOut(vqe_pcm_packet& packet) {
    if (!m_input) return false;
    m_work.clear();
    // Output buffers that cannot take the packet leave the input to be
    // processed in place.
    m_work.push_back(copyPkt(*m_input, packet) ? &packet : m_input);
    std::lock_guard<std::mutex> lock(m_mutex);
    processWork();
    return true;
}

// Answers the step's own result: an add, removal or operation that failed
// is not reported as a success.
int AProcessCoreSync::perfProcessorOperation(int id, const std::shared_ptr<vqe_aprocess_param>& param) {
    std::lock_guard<std::mutex> lock(m_mutex);
    vqe_aprocess_msg msg;
    msg.id = id;
    msg.param = param;
    return _onOperation(msg);
}

int AProcessCoreSync::perfProcessorOperationByType(int64_t mask, const std::shared_ptr<vqe_aprocess_param>& param) {
    std::lock_guard<std::mutex> lock(m_mutex);
    vqe_aprocess_msg msg;
    msg.kind = mask;
    msg.param = param;
    return _onOperation(msg);
}

// ---------------------------------------------------------------- threaded core

AProcessCoreASync::AProcessCoreASync() = default;

AProcessCoreASync::~AProcessCoreASync() { stop(); }

void AProcessCoreASync::onFlush() {
    for (const auto& unit : m_list) unit->onFlush();
}

void AProcessCoreASync::start() {
    if (m_worker.joinable()) return;
    m_flags = 0;
    m_pending.clear();
    m_in = std::make_shared<VQEBasic::MutexQue<vqe_pcm_packet>>(kRingSlots, kSlotBytes, 0);
    m_out = std::make_shared<VQEBasic::MutexQue<vqe_pcm_packet>>(kRingSlots, kSlotBytes, 0);
    m_worker = std::thread([this] { mainLoop(); });
}

void AProcessCoreASync::stop() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_flags |= kStopBit;
    }
    m_cond.notify_all();
    if (m_worker.joinable()) m_worker.join();
}

void AProcessCoreASync::queue(int64_t mask, int id, const std::shared_ptr<vqe_aprocess_param>& param) {
    auto msg = std::make_unique<vqe_aprocess_msg>();
    msg->kind = mask;
    msg->id = id;
    msg->param = param;
    m_pending.insert(std::move(msg));
    std::lock_guard<std::mutex> lock(m_mutex);
    m_cond.notify_all();
}

int AProcessCoreASync::perfProcessorOperation(int id, const std::shared_ptr<vqe_aprocess_param>& param) {
    VQE_LOGE("perfProcessorOperation");
    queue(0, id, param);
    return 0;
}

int AProcessCoreASync::perfProcessorOperationByType(int64_t mask, const std::shared_ptr<vqe_aprocess_param>& param) {
    VQE_LOGE("perfProcessorOperationByType");
    queue(mask, 0, param);
    return 0;
}

int AProcessCoreASync::onDataIn(vqe_pcm_packet& packet) {
    if (!m_in) return -1;
    // A slot holds one plane of kSlotBytes: a second plane or a longer first
    // one cannot travel whole, and is refused rather than cut.
    if ((packet.data1 && packet.size1 > 0) || packet.size0 > kSlotBytes || packet.size0 < 0) {
        VQE_LOGE("AProcessCoreASync: packet of %d + %d bytes does not fit a %d-byte slot", packet.size0,
                 packet.data1 ? packet.size1 : 0, kSlotBytes);
        return -1;
    }
    vqe_pcm_packet* slot = m_in->push_request();
    if (!copyPkt(packet, *slot)) {
        m_in->push_discard();
        VQE_LOGE("AProcessCoreASync: packet refused by its slot");
        return -1;
    }
    m_in->push_confirm();
    return 0;
}

bool AProcessCoreASync::getDataOut(vqe_pcm_packet& packet) {
    if (!m_out) return false;
    vqe_pcm_packet* slot = m_out->pop_try();
    if (!slot) return false;
    if (packet.capacity >= 1 && !copyPkt(*slot, packet)) {
        // Kept for a call with room for it: nothing processed is lost.
        m_out->pop_discard();
        VQE_LOGE("AProcessCoreASync: output of %d bytes does not fit %d", slot->size0, packet.capacity);
        return false;
    }
    m_out->pop_confirm();
    return true;
}

void AProcessCoreASync::drainPending() {
    m_pending.sweep([this](std::unique_ptr<vqe_aprocess_msg>& msg) {
        if (msg) _onOperation(*msg);
        return true;
    });
}

void AProcessCoreASync::mainLoop() {
    const auto idle = std::chrono::microseconds(kIdleMicroseconds);
    for (;;) {
        drainPending();
        if (m_flags & kStopBit) break;
        if (m_in->is_empty()) {
            std::this_thread::sleep_for(idle);
            continue;
        }
        vqe_pcm_packet* input = m_in->pop_request();
        // Waits for room in the output ring, but not past a stop: a caller
        // that stopped taking output must still be able to stop the chain.
        vqe_pcm_packet* output = nullptr;
        while (!(output = m_out->push_try())) {
            if (m_flags & kStopBit) break;
            std::this_thread::sleep_for(idle);
        }
        if (!output) {
            m_in->pop_discard();
            break;
        }
        copyPkt(*input, *output);
        m_in->pop_confirm();
        m_work.clear();
        m_work.push_back(output);
        processWork();
        m_out->push_confirm();
    }
    drainPending();
    m_work.clear();
    m_in.reset();
    m_out.reset();
}

}  // namespace VQE
