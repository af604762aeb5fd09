#include "effect/asyn_api/AsynMsgChannel.h"

#include "effect/asyn_api/AsynApi.pb.h"
#include "effect/asyn_api/ProtoBufCodec.h"
#include "foundation/log/VQELog.h"

namespace VQE {

std::atomic<int> msgCount{0};

AsynMsgChannel::AsynMsgChannel(AsynMsgTarget* target, int capacity)
    : m_handler(target), m_head(new IAsynProto::MsgHead) {
    if (!m_queue.InitQueue(capacity)) VQE_LOGE("asynMsgQueue init fail, capacity %d", capacity);
    MsgHandler::Init();
}

AsynMsgChannel::~AsynMsgChannel() = default;

bool AsynMsgChannel::send(const google::protobuf::MessageLite& msg) {
    std::string frame;
    const uint64_t sum = ProtoBufCodec::Encode(msg, frame);

    std::lock_guard<std::mutex> lock(m_sendMutex);
    if (m_hasLast && m_lastSum == sum && m_lastFrame == frame) return true;

    // Warn once when the bytes queued since the last drain cross the ring's capacity.
    const int size = static_cast<int>(frame.size());
    const int before = msgCount.fetch_add(size);
    if (before < kQueueCapacity && before + size >= kQueueCapacity) VQE_LOGE("msgCount = %d", before + size);

    if (!m_queue.PushOne(frame.data(), static_cast<int>(frame.size()), nullptr, 0)) {
        VQE_LOGE("asynMsgQueue push fail");
        return false;
    }
    m_lastSum = sum;
    m_lastFrame.swap(frame);
    m_hasLast = true;
    return true;
}

int AsynMsgChannel::drain() {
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
    return popped;
}

}  // namespace VQE
