#pragma once
// Records the largest single operator-new request made while a watch is in
// scope (the test binary replaces the global allocation functions).

#include <cstddef>

namespace vorpa {
namespace testing {

class AllocationWatch {
public:
    AllocationWatch();
    ~AllocationWatch();
    size_t largest() const;
};

}  // namespace testing
}  // namespace vorpa
