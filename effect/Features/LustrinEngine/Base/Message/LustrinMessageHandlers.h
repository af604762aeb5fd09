#pragma once
// The handlers of the engine API messages: each performs one call on the
// engine manager bound to the message thread (the current engine instance's
// owner), or on that instance itself.

#include "foundation/Message/MessageHandler.h"

namespace LustrinEngine {

class MessageCenter;
class LustrinInterface;

// What rows 18 and 19 take from their post: the pair the caller's stack holds.
struct LustrinListenerPair {
    void (*callback)(void*, void*, int);
    void* user;
};

// The manager the current thread's engine instance belongs to, or null.
LustrinInterface* currentLustrinManager();

}  // namespace LustrinEngine
