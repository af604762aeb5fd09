#pragma once
// The two interchangeable cores behind the audio chain facade.
//
// - AProcessCoreSync works on the caller's thread: the packet handed to
//   onDataIn is processed during the next getDataOut, and operations run at
//   once under the core mutex.
// - AProcessCoreASync owns a worker, two rings of 120 pre-allocated packets of
//   2048 bytes (one plane) and a lock-free list of pending operations.  The
//   caller only copies packets into and out of the rings and queues
//   operations; the worker is the only thread that touches the processors.
//   A packet that does not fit a ring slot whole is refused.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "effect/AudioProcess/AudioProcess.h"
#include "foundation/Thread/PktQue.h"
#include "foundation/Thread/RefList.h"

namespace VQE {

class AProcessCore {
public:
    AProcessCore() = default;
    virtual ~AProcessCore() = default;
    AProcessCore(const AProcessCore&) = delete;
    AProcessCore& operator=(const AProcessCore&) = delete;

    virtual void onFlush() = 0;
    virtual int onDataIn(vqe_pcm_packet& packet) = 0;
    virtual bool getDataOut(vqe_pcm_packet& packet) = 0;
    virtual int perfProcessorOperation(int id, const std::shared_ptr<vqe_aprocess_param>& param) = 0;
    virtual int perfProcessorOperationByType(int64_t mask, const std::shared_ptr<vqe_aprocess_param>& param) = 0;
    virtual void start() = 0;
    virtual void stop() = 0;

    // Copies header and planes into `to`.  False when `to` has no planes or
    // its capacity cannot hold what would be copied; `to` is then untouched.
    static bool copyPkt(const vqe_pcm_packet& from, vqe_pcm_packet& to);

    // (id, kind) of every processor, in chain order.
    void queryList(std::vector<std::pair<int, int64_t>>& out) const;

protected:
    // Executes one message and then marks its record done.
    int _onOperation(const vqe_aprocess_msg& msg);
    int _addProcessor(const vqe_aprocess_create_info& info);
    int _getCountByType(int64_t mask) const;
    int _perfOperation(int id, const std::shared_ptr<vqe_aprocess_param>& param);
    int _perfOperationByType(int64_t mask, const std::shared_ptr<vqe_aprocess_param>& param);
    int _delProcessor(int id);
    int _delProcessorByType(int64_t mask);
    // Runs the work list through every active processor, in chain order.
    void processWork();

    AudioPacketList m_work;
    std::vector<std::shared_ptr<AProcessUnit>> m_list;
    std::unordered_map<int, std::weak_ptr<AProcessUnit>> m_map;
};

class AProcessCoreSync : public AProcessCore {
public:
    void onFlush() override;
    int onDataIn(vqe_pcm_packet& packet) override;
    bool getDataOut(vqe_pcm_packet& packet) override;
    int perfProcessorOperation(int id, const std::shared_ptr<vqe_aprocess_param>& param) override;
    int perfProcessorOperationByType(int64_t mask, const std::shared_ptr<vqe_aprocess_param>& param) override;
    void start() override {}
    void stop() override {}

private:
    vqe_pcm_packet* m_input = nullptr;  // borrowed until the next getDataOut
    std::mutex m_mutex;
};

class AProcessCoreASync : public AProcessCore {
public:
    static constexpr int kRingSlots = 120;
    static constexpr int kSlotBytes = 2048;
    static constexpr uint32_t kStopBit = 1u << 8;
    // The worker's nap while the input ring is empty.
    static constexpr int kIdleMicroseconds = 120;

    AProcessCoreASync();
    ~AProcessCoreASync() override;

    void onFlush() override;
    int onDataIn(vqe_pcm_packet& packet) override;
    bool getDataOut(vqe_pcm_packet& packet) override;
    int perfProcessorOperation(int id, const std::shared_ptr<vqe_aprocess_param>& param) override;
    int perfProcessorOperationByType(int64_t mask, const std::shared_ptr<vqe_aprocess_param>& param) override;
    void start() override;
    void stop() override;

private:
    void queue(int64_t mask, int id, const std::shared_ptr<vqe_aprocess_param>& param);
    void drainPending();
    void mainLoop();

    std::atomic<uint32_t> m_flags{0};
    std::thread m_worker;
    std::mutex m_mutex;
    std::condition_variable m_cond;
    VQEBasic::RefList<std::unique_ptr<vqe_aprocess_msg>> m_pending;
    std::shared_ptr<VQEBasic::PktQue<vqe_pcm_packet>> m_in;
    std::shared_ptr<VQEBasic::PktQue<vqe_pcm_packet>> m_out;
};

}  // namespace VQE
