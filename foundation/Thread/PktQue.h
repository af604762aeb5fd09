#pragma once
// Interface of a bounded packet queue with two-phase push and pop.
//
// Items live in the queue for its whole life and are never copied in or out:
// a producer asks for a free slot (`push_request` waits, `push_try` does not),
// fills the returned item in place and ends with `push_confirm` (the item
// becomes visible to consumers) or `push_discard` (the slot stays free).
// Consumers mirror this with the pop operations.  Between request/try and
// confirm/discard the calling thread owns its side of the queue; the matching
// confirm or discard must come from the same thread.

namespace VQEBasic {

template <typename T>
class PktQue {
public:
    virtual ~PktQue() = default;

    // Blocks until the slot at the write position is free; returns its item.
    virtual T* push_request() = 0;
    // The free slot's item, or null when another producer holds the push side
    // or the queue is full.
    virtual T* push_try() = 0;
    virtual void push_confirm() = 0;
    virtual void push_discard() = 0;

    // Blocks until the slot at the read position is filled; returns its item.
    virtual T* pop_request() = 0;
    // The filled slot's item, or null when another consumer holds the pop side
    // or the queue is empty.
    virtual T* pop_try() = 0;
    virtual void pop_confirm() = 0;
    virtual void pop_discard() = 0;

    // Hints: the answer may be stale by the time the caller acts on it.
    virtual bool is_empty() const = 0;
    virtual bool is_full() const = 0;
};

}  // namespace VQEBasic
