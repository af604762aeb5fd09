#pragma once
// A global concurrent queue for parallel loops, standing where the mobile
// platform's dispatch library stands.
//
// Design rules:
//  - One process-wide queue with as many worker threads as the hardware has
//    (started on first use, never stopped).
//  - dispatch_apply_f runs work(context, i) for every i in [0, iterations)
//    and returns when all of them have run.  The calling thread takes
//    iterations too; a call made from inside an iteration (on any thread)
//    runs its iterations inline, so nested loops cannot starve the queue.
//  - Several threads may apply at once; their iterations share the workers.
#include <cstddef>

namespace platform::dispatch {

struct dispatch_queue_s;
using dispatch_queue_t = dispatch_queue_s*;
using dispatch_function_apply_t = void (*)(void* context, size_t iteration);

constexpr long DISPATCH_QUEUE_PRIORITY_HIGH = 2;
constexpr long DISPATCH_QUEUE_PRIORITY_DEFAULT = 0;
constexpr long DISPATCH_QUEUE_PRIORITY_LOW = -2;

// The global concurrent queue; every priority shares the same workers.
dispatch_queue_t dispatch_get_global_queue(long priority, unsigned long flags);

void dispatch_apply_f(size_t iterations, dispatch_queue_t queue, void* context, dispatch_function_apply_t work);

// Worker threads of the global queue.
size_t dispatch_worker_count();

}  // namespace platform::dispatch
