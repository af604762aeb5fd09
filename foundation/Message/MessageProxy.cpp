#include "foundation/Message/MessageProxy.h"

#include "foundation/log/LELogSystem.h"

namespace LustrinEngine {

MessageProxy::MessageProxy(const SharePtr<MessageCenter>& center, const google::protobuf::MessageLite& message,
                           std::function<void()> preFunc, std::function<void()> postFunc, void* context)
    : m_message(&message),
      m_preFunc(std::move(preFunc)),
      m_postFunc(std::move(postFunc)),
      m_center(center),
      m_context(context) {
    LE_ASSERT_RETURN(m_center);
    m_handler = m_center->getMessageHandlerFromFactory(*m_message, static_cast<bool>(m_postFunc), m_context);
    if (m_handler && m_context) m_handler->onUserData(m_context);
}

bool MessageProxy::postMessage() {
    if (!m_center || !m_handler) return false;
    if (m_posted) {
        LE_LOGE("Message proxy posted twice");
        return false;
    }
    m_posted = true;
    if (m_center->isDestroyed()) {
        LE_LOGW("Message refused: the centre is destroyed");
        return false;
    }

    if (m_handler->isSynchronous() && m_center->isLoopThread()) {
        // The loop would wait for itself.
        LE_LOGE("Synchronous message refused: posted from the centre's own loop thread");
        return false;
    }

    if (m_preFunc) m_preFunc();
    if (!m_center->postMessage(m_handler)) {
        LE_LOGW("Message refused: the centre is destroyed");
        return false;
    }
    if (!m_handler->threadWaiting()) return false;  // dropped unrun by onDestroy
    if (m_postFunc) {
        m_postFunc();
        m_center->notifyMessageThread();
    }
    return true;
}

}  // namespace LustrinEngine
