#include "foundation/Files/MemoryReader.h"

#include "foundation/log/LELogSystem.h"

namespace LustrinEngine {

MemoryReader::MemoryReader(MemoryStream* stream) : m_stream(stream) {
    m_totalSize = m_stream ? m_stream->Size() : 0;
}

bool MemoryReader::Seek(int64_t position) {
    if (!m_stream || !m_stream->Seek(position)) {
        LE_LOGE("MemoryReader:Seek Error TotalSize:%lu, CurrPos:%lu, SeekPos:%lu",
                static_cast<unsigned long>(m_totalSize), static_cast<unsigned long>(m_position),
                static_cast<unsigned long>(position));
        return false;
    }
    m_position = position;
    return true;
}

bool MemoryReader::Serialize(void* buffer, int64_t length) {
    if (!m_stream || !m_stream->Read(buffer, length)) {
        LE_LOGE("MemoryReader:Serialize Error TotalSize:%lu, CurrPos:%lu, ReadSize:%lu",
                static_cast<unsigned long>(m_totalSize), static_cast<unsigned long>(m_position),
                static_cast<unsigned long>(length));
        return false;
    }
    m_position += length;
    return true;
}

int64_t MemoryWriter::Size() { return m_stream ? m_stream->Size() : 0; }

int64_t MemoryWriter::Tell() { return m_stream ? m_stream->Tell() : 0; }

bool MemoryWriter::Seek(int64_t position) {
    if (!m_stream || !m_stream->Seek(position)) {
        LE_LOGE("MemoryWriter:Seek Failed! SeekPos: %lu, CurrPos: %lu, TotalSize: %lu",
                static_cast<unsigned long>(position), static_cast<unsigned long>(Tell()),
                static_cast<unsigned long>(Size()));
        return false;
    }
    return true;
}

bool MemoryWriter::Serialize(void* buffer, int64_t length) {
    if (!m_stream || !m_stream->Write(buffer, length)) {
        LE_LOGE("MemoryWriter:Serialize Failed! WriterLen: %lu, CurrPos: %lu, TotalSize: %lu",
                static_cast<unsigned long>(length), static_cast<unsigned long>(Tell()),
                static_cast<unsigned long>(Size()));
        return false;
    }
    return true;
}

}  // namespace LustrinEngine
