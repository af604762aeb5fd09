#pragma once
// The sequential reader/writer interface shared by file and memory readers
// and writers.  Serialize reads into the buffer (readers) or writes from it
// (writers); Flush does nothing for readers.

#include <cstdint>

#include "foundation/Thread/RefBase.h"

namespace LustrinEngine {

class Archive : public RefBase {
public:
    virtual int64_t Size() = 0;
    virtual int64_t Tell() = 0;
    virtual bool Seek(int64_t position) = 0;
    virtual void Close() = 0;
    virtual bool Serialize(void* buffer, int64_t length) = 0;
    virtual void Flush() {}
};

}  // namespace LustrinEngine
