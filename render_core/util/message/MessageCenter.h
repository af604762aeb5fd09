#pragma once
// The render core's process-wide message bus.
//
// A message is an id, two long arguments and an optional NUL-terminated text.
// Receivers attach for one id (ids above 16) or for all messages (id 16).
//  - sendMessage calls the receivers attached for the id synchronously on the
//    sending thread; sends from different threads are serialised.
//  - postMessage hands the message to the main thread (VRC::MainRunLoop), which
//    delivers it to the all-messages receivers.  Posted from the main thread it
//    is delivered at once; from any other thread it is queued and delivered
//    when the main thread pumps, after postMessage has returned.  The text is
//    copied; both arguments arrive in full.
//  - Posting id 37 with first > 0, second == 0 and a text pointer sends a debug
//    image instead: the pointer is read as 720 x 1280 RGBA pixels (3,686,400
//    bytes), which are copied before postMessage returns, and the main thread
//    posts the notification "feature_debug_info" (object: a
//    std::shared_ptr<const VRC::DebugImage>; user info "featureTypeIndex":
//    first - 1 as int) on the default platform::NotificationCenter.
// Receivers never are owned by the centre; they detach before they go.  A
// receiver may attach, detach and send from inside Update on the same thread.
// Invalid ids (16 or less), null receivers and a missing centre answer false.

#include <cstddef>
#include <memory>
#include <vector>

namespace VRC {

constexpr unsigned int MSG_ID_ALL = 16;
constexpr unsigned int MSG_ID_DEBUG_IMAGE = 37;

class Receiver {
public:
    virtual ~Receiver() = default;
    // True when the message is consumed: later receivers of the same list are skipped.
    virtual bool Update(unsigned int msgId, long first, long second, const char* text) = 0;
};

// The debug image carried by "feature_debug_info".
struct DebugImage {
    static constexpr int kWidth = 720;
    static constexpr int kHeight = 1280;
    static constexpr int kStride = kWidth * 4;
    static constexpr size_t kByteCount = static_cast<size_t>(kStride) * kHeight;
    int width = kWidth;
    int height = kHeight;
    int stride = kStride;  // bytes per row; RGBA, 8 bits per channel, straight alpha
    std::vector<unsigned char> pixels;
};

// The delivery strategy.  The default sends to the per-id receivers and posts
// through the main-thread poster; embedding code may install its own.
class MessageSender {
public:
    virtual ~MessageSender() = default;
    virtual bool send(int msgId, long first, long second, const char* text);
    virtual bool postMsg(int msgId, long first, long second, const char* text);

    // Create and release the process's main-thread poster.
    static bool init();
    static void uninit();
};

class MessageCenter {
public:
    static bool init();
    static void uninit();
    static bool isInitialized();

    // Installs a sender (the centre owns it from now on), replacing the current one.
    static void setSender(MessageSender* sender);
    static void releaseSender();

    static bool attachMsgReceiver(unsigned int msgId, Receiver* receiver);
    static bool detachMsgReceiver(unsigned int msgId, Receiver* receiver);
    static bool attachAllMsgsReceiver(Receiver* receiver);
    static bool detachAllMsgsReceiver(Receiver* receiver);
    static bool removeAllMsgReceiver();

    static void sendMessage(int msgId, long first, long second, const char* text);
    static void postMessage(int msgId, long first, long second, const char* text);
};

}  // namespace VRC

#define VRC_MSG_EXPORT extern "C" __attribute__((visibility("default")))

// Delivery to the per-id list, the all-messages list, or both (all-messages
// first; consuming stops only the list it happens in).  True when at least one
// receiver was called.
VRC_MSG_EXPORT bool dispatchVrcMsgToCppReceiver(unsigned int msgId, long first, long second,
                                                const char* text);
VRC_MSG_EXPORT bool dispatchVrcMsgToOcReceiver(unsigned int msgId, long first, long second,
                                               const char* text);
VRC_MSG_EXPORT bool dispatchVrcMsgToReceiver(unsigned int msgId, long first, long second,
                                             const char* text);
