#include "effect/asyn_api/AsynMsgChannel.h"

#include <chrono>

#include "effect/asyn_api/AsynApi.pb.h"
#include "effect/asyn_api/ProtoBufCodec.h"
#include "foundation/log/VQELog.h"

namespace VQE {

std::atomic<int> msgCount{0};

AsynMsgChannel::AsynMsgChannel(AsynMsgTarget* target, int capacity)
    : m_handler(target), m_capacity(capacity), m_head(new IAsynProto::MsgHead) {
    if (!m_queue.InitQueue(capacity)) VQE_LOGE("asynMsgQueue init fail, capacity %d", capacity);
    MsgHandler::Init();
}

AsynMsgChannel::~AsynMsgChannel() = default;

bool AsynMsgChannel::send(const google::protobuf::MessageLite& msg) {
    std::string frame;
    const uint64_t sum = ProtoBufCodec::Encode(msg, frame);

    std::unique_lock<std::mutex> lock(m_sendMutex);
    if (m_hasLast && m_lastSum == sum && m_lastFrame == frame) return true;

    // Warn once when the bytes queued since the last drain cross the ring's capacity.
    const int size = static_cast<int>(frame.size());
    const int before = msgCount.fetch_add(size);
    if (before < kQueueCapacity && before + size >= kQueueCapacity) VQE_LOGE("msgCount = %d", before + size);

    if (!m_queue.PushOne(frame.data(), static_cast<int>(frame.size()), nullptr, 0)) {
        // A full ring empties at the next drain: the sender waits for it
        // (bounded) rather than losing its request.  A request sent from
        // inside the drain cannot wait for it.
        const bool canWait = m_sendWait.count() > 0 && m_drainingThread.load() != std::this_thread::get_id();
        bool pushed = false;
        if (canWait && frame.size() <= static_cast<size_t>(m_capacity)) {
            const auto deadline = std::chrono::steady_clock::now() + m_sendWait;
            while (!pushed && m_drained.wait_until(lock, deadline) != std::cv_status::timeout)
                pushed = m_queue.PushOne(frame.data(), static_cast<int>(frame.size()), nullptr, 0);
            if (!pushed) pushed = m_queue.PushOne(frame.data(), static_cast<int>(frame.size()), nullptr, 0);
        }
        if (!pushed) {
            VQE_LOGE("asynMsgQueue push fail");
            return false;
        }
    }
    m_lastSum = sum;
    m_lastFrame.swap(frame);
    m_hasLast = true;
    return true;
}

int AsynMsgChannel::drain() {
    m_drainingThread.store(std::this_thread::get_id());
    msgCount.store(0);
    {
        std::lock_guard<std::mutex> lock(m_sendMutex);
        m_hasLast = false;
        m_lastFrame.clear();
    }
    if (m_scratch.empty()) m_scratch.resize(kScratchSize);

    int popped = 0;
    while (popped < kMaxPerDrain) {
        int len = static_cast<int>(m_scratch.size());
        if (!m_queue.PopOne(m_scratch.data(), len)) {
            if (len > static_cast<int>(m_scratch.size())) {
                m_scratch.resize(static_cast<size_t>(len));  // pop the long frame whole
                continue;
            }
            break;  // empty
        }
        ++popped;
        std::unique_ptr<google::protobuf::MessageLite> msg(ProtoBufCodec::Decode(m_scratch.data(), len, *m_head));
        if (msg) m_handler.Process(*msg);
    }
    if (popped == kMaxPerDrain && !m_queue.empty()) VQE_LOGE("ProcessAsynMsg too many !");
    m_drainingThread.store(std::thread::id());
    if (popped > 0) {
        // Senders waiting for room retry under the send mutex.
        std::lock_guard<std::mutex> lock(m_sendMutex);
        m_drained.notify_all();
    }
    return popped;
}

}  // namespace VQE
