#pragma once
// The asynchronous request channel of one engine instance: any thread sends
// requests; the frame thread drains and executes them early in each frame.
// The effect manager owns one (built with itself as the AsynMsgTarget) and
// forwards SendAsynMsg to send() and ProcessAsynMsg to drain().
//
// Design rules:
// - send() encodes the request into a frame and appends it to the instance's
//   byte ring under the send mutex.  A frame byte-identical to the frame
//   queued just before it since the last drain is dropped: executing it again
//   would change nothing.  Any other frame is queued, so when several
//   requests of one setter arrive within a frame the last one is executed
//   last and wins.
// - A frame that does not fit waits (up to kSendWait) for the next drain,
//   unless it is sent from inside a drain; one that still does not fit, or a
//   frame larger than the whole ring, is refused with "asynMsgQueue push fail"
//   and send() answers false, which the setters pass on as a failure.
// - drain() runs on one thread only.  It executes at most kMaxPerDrain frames
//   in send order; frames left over wait for the next drain ("ProcessAsynMsg
//   too many !").  Frames larger than the scratch buffer are popped whole
//   (the buffer grows), so no frame can block the ring.
// - VQE::msgCount counts the frame bytes sent to every instance since the
//   last drain of any instance; crossing 8192 logs "msgCount = %d" once.  It
//   is a diagnostic only.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "effect/asyn_api/MsgHandler.h"
#include "effect/asyn_api/MsgQueue.h"

namespace google {
namespace protobuf {
class MessageLite;
}
}  // namespace google

namespace IAsynProto {
class MsgHead;
}

namespace VQE {

extern std::atomic<int> msgCount;

class AsynMsgChannel {
public:
    static constexpr int kQueueCapacity = 8192;
    static constexpr int kMaxPerDrain = 10000;
    static constexpr int kScratchSize = 1024;
    // How long a sender on another thread waits for room in a full ring.
    static constexpr std::chrono::milliseconds kSendWait{1000};

    // Registers the request types (once per process is enough; repeating is harmless).
    explicit AsynMsgChannel(AsynMsgTarget* target, int capacity = kQueueCapacity);
    ~AsynMsgChannel();
    AsynMsgChannel(const AsynMsgChannel&) = delete;
    AsynMsgChannel& operator=(const AsynMsgChannel&) = delete;

    // Queues one request; the caller keeps the message.  True when the request
    // is queued (or the same frame is already the last one waiting), false
    // when the ring refused it.
    bool send(const google::protobuf::MessageLite& msg);
    // How long send() waits for room in a full ring (kSendWait by default; 0: refuse at once).
    void setSendWait(std::chrono::milliseconds wait) { m_sendWait = wait; }
    // Executes queued requests; returns the number of frames taken from the ring.
    int drain();

    bool hasPending() const { return !m_queue.empty(); }
    MsgHandler& handler() { return m_handler; }

private:
    MsgQueue m_queue;
    MsgHandler m_handler;
    int m_capacity;
    std::chrono::milliseconds m_sendWait = kSendWait;
    std::mutex m_sendMutex;
    std::condition_variable m_drained;  // notified after a drain took frames
    std::atomic<std::thread::id> m_drainingThread{};  // the thread inside drain(), if any
    bool m_hasLast = false;  // m_lastFrame is valid
    uint64_t m_lastSum = 0;
    std::string m_lastFrame;
    std::vector<char> m_scratch;  // drain side only
    std::unique_ptr<IAsynProto::MsgHead> m_head;
};

}  // namespace VQE
