#pragma once
// Watches the heap while in scope (the test binary replaces the global
// allocation functions and the malloc family): the largest single
// operator-new request, and how many allocations of any kind were made
// (operator new, cv::fastMalloc, plain malloc in any linked library, on
// every thread).

#include <cstddef>

namespace vorpa {
namespace testing {

class AllocationWatch {
public:
    AllocationWatch();
    // With `traceFd` >= 0 the call stack of every counted allocation is
    // written there (for finding where a regression comes from).
    explicit AllocationWatch(int traceFd);
    ~AllocationWatch();
    AllocationWatch(const AllocationWatch&) = delete;
    AllocationWatch& operator=(const AllocationWatch&) = delete;

    size_t largest() const;
    // Allocations since the watch began.
    long count() const;

private:
    long m_start = 0;
};

}  // namespace testing
}  // namespace vorpa
