#pragma once
// One post to a message centre.
//
// The constructor builds the handler (synchronous when a post function is
// given) and runs its onUserData on the calling thread.  postMessage runs:
// pre function (poster) -> onHandle (loop thread) -> post function (poster,
// loop still held) -> loop released.  An asynchronous post returns once the
// handler is queued.  A post without centre or handler, to a destroyed
// centre, or a synchronous post from the centre's own loop thread (which
// would wait for itself) fails at once: nothing runs and the loop is not
// touched.

#include <functional>

#include "foundation/Message/MessageCenter.h"
#include "foundation/Message/MessageHandler.h"
#include "foundation/Thread/SharePtr.h"

namespace LustrinEngine {

class MessageProxy {
public:
    MessageProxy(const SharePtr<MessageCenter>& center, const google::protobuf::MessageLite& message,
                 std::function<void()> preFunc, std::function<void()> postFunc, void* context);

    MessageProxy(const MessageProxy&) = delete;
    MessageProxy& operator=(const MessageProxy&) = delete;

    // True when the handler was queued and, for a synchronous post, ran.  A
    // proxy posts once.
    bool postMessage();

    const SharePtr<MessageHandler>& getHandler() const { return m_handler; }

private:
    const google::protobuf::MessageLite* m_message;
    std::function<void()> m_preFunc;
    std::function<void()> m_postFunc;
    SharePtr<MessageCenter> m_center;
    SharePtr<MessageHandler> m_handler;
    void* m_context;
    bool m_posted = false;
};

}  // namespace LustrinEngine
