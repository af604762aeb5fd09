#include "foundation/Message/MessageHandler.h"

#include <google/protobuf/message_lite.h>

#include <cstdlib>
#include <cstring>

#include "foundation/log/LELogSystem.h"

namespace LustrinEngine {

namespace {
// Every handler block starts with the pool it came from (or null for the heap).
constexpr std::size_t kPrefix = 8;
static_assert(sizeof(MessageHandlerPool*) <= kPrefix, "pool pointer must fit the block prefix");

void* placeBlock(void* block, MessageHandlerPool* pool) {
    std::memcpy(block, &pool, sizeof pool);
    return static_cast<char*>(block) + kPrefix;
}
}  // namespace

MessageHandler::MessageHandler(const google::protobuf::MessageLite& message, bool synchronous, void* context)
    : m_context(context), m_message(message.New()), m_synchronous(synchronous), m_waiting(synchronous) {
    m_message->CheckTypeAndMergeFrom(message);
}

MessageHandler::~MessageHandler() = default;

bool MessageHandler::threadWaiting() {
    if (!m_synchronous) return true;
    std::unique_lock<std::mutex> lock(m_lock);
    m_signal.wait(lock, [this] { return !m_waiting; });
    return !m_cancelled;
}

void MessageHandler::threadNotify() {
    if (!m_synchronous) return;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_waiting = false;
    }
    m_signal.notify_all();
}

void MessageHandler::threadCancel() {
    if (!m_synchronous) return;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (!m_waiting) return;  // already ran
        m_cancelled = true;
        m_waiting = false;
    }
    m_signal.notify_all();
}

void* MessageHandler::operator new(std::size_t size, MessageHandlerPool* pool) noexcept {
    if (pool) {
        if (void* block = pool->allocate(size + kPrefix)) {
            pool->retain();
            return placeBlock(block, pool);
        }
        LE_LOGE("Message handler of %zu bytes does not fit pool %s, using the heap", size, pool->getName());
    }
    return operator new(size);
}

void* MessageHandler::operator new(std::size_t size) noexcept {
    void* block = std::malloc(size + kPrefix);
    return block ? placeBlock(block, nullptr) : nullptr;
}

void MessageHandler::operator delete(void* p, MessageHandlerPool*) noexcept { operator delete(p); }

void MessageHandler::operator delete(void* p) noexcept {
    if (!p) return;
    char* block = static_cast<char*>(p) - kPrefix;
    MessageHandlerPool* pool;
    std::memcpy(&pool, block, sizeof pool);
    if (!pool) {
        std::free(block);
        return;
    }
    pool->deallocate(block);
    pool->release();  // may delete the pool once its centre is gone
}

}  // namespace LustrinEngine
