#pragma once
// The main-thread poster behind MessageSender::postMsg.
//
// It carries posted messages to the main thread (VRC::MainRunLoop) and hands
// them to the all-messages receivers there, and turns debug-image messages
// into the "feature_debug_info" notification.  It follows the application's
// background/foreground notifications; the flag does not change delivery.
// Queued deliveries hold the poster strongly, so replacing the poster never
// loses a message already on its way.

#include <atomic>
#include <memory>
#include <string>

namespace VRC {

struct DebugImage;

struct MessageParam {
    unsigned int unMsgID = 0;
    long nArg1 = 0;
    long nArg2 = 0;
    bool hasText = false;
    std::string cArg3;
};

class VrcEnvPostMsg : public std::enable_shared_from_this<VrcEnvPostMsg> {
public:
    // Creates a poster that observes the lifecycle notifications.
    static std::shared_ptr<VrcEnvPostMsg> create();
    ~VrcEnvPostMsg();
    VrcEnvPostMsg(const VrcEnvPostMsg&) = delete;
    VrcEnvPostMsg& operator=(const VrcEnvPostMsg&) = delete;

    bool PostMessage(unsigned int msgId, long first, long second, const char* text);
    // Main thread: delivers the message to the all-messages receivers.
    void onUserCommand(const MessageParam& param);

    void appBackground() { m_appRunBackGround = true; }
    void appForground() { m_appRunBackGround = false; }
    bool appRunBackGround() const { return m_appRunBackGround; }

private:
    VrcEnvPostMsg() = default;
    static void postDebugImage(int featureTypeIndex, std::shared_ptr<const DebugImage> image);

    std::atomic<bool> m_appRunBackGround{false};
};

}  // namespace VRC
