#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "render_core/core/RenderObject.h"
#include "render_core/core/Vec2.h"
#include "render_core/core/Vec3.h"
#include "render_core/core/Vec4.h"

namespace {

using namespace VRC;

// Buffers and sources without GL that record what the upload did.
struct UploadLog {
    int vertexCreates = 0;
    int indexCreates = 0;
    int vertexUpdates = 0;
    int indexUpdates = 0;
};

class FakeVertexBuffer : public VertexBuffer {
public:
    FakeVertexBuffer(unsigned size, unsigned count, BufferUsage usage, const void* data, UploadLog& log)
        : VertexBuffer(size, count, usage), bytes(static_cast<const char*>(data),
                                                  static_cast<const char*>(data) + size * count),
          m_log(log) {}
    unsigned getBuffer() const override { return 1; }
    void updateSubData(const void* data, unsigned first, unsigned count) override {
        ++m_log.vertexUpdates;
        std::memcpy(bytes.data() + first * m_elementSize, data, count * m_elementSize);
    }
    std::vector<char> bytes;

private:
    UploadLog& m_log;
};

class FakeIndexBuffer : public IndexBuffer {
public:
    FakeIndexBuffer(unsigned size, unsigned count, DataType type, BufferUsage usage, UploadLog& log)
        : IndexBuffer(size, count, type, usage), m_log(log) {}
    void updateSubData(const void*, unsigned, unsigned) override { ++m_log.indexUpdates; }

private:
    UploadLog& m_log;
};

class FakeSource : public VertexIndexSource {
public:
    explicit FakeSource(UploadLog& log) : m_log(log) {}
    SharePtr<VertexBuffer> createVertexBuffer(unsigned size, unsigned count, BufferUsage usage,
                                              const void* data) override {
        ++m_log.vertexCreates;
        return SharePtr<VertexBuffer>(new FakeVertexBuffer(size, count, usage, data, m_log));
    }
    SharePtr<IndexBuffer> createIndexBuffer(unsigned size, unsigned count, DataType type,
                                            BufferUsage usage, const void*) override {
        ++m_log.indexCreates;
        return SharePtr<IndexBuffer>(new FakeIndexBuffer(size, count, type, usage, m_log));
    }
    bool apply(Program*) override { return true; }
    void resume() override {}

private:
    UploadLog& m_log;
};

class FakeSourceManager : public VertexIndexSourceManager {
public:
    SharePtr<VertexIndexSource> createVertexIndexSource() override {
        return SharePtr<VertexIndexSource>(new FakeSource(log));
    }
    SharePtr<VertexIndexSource> createVertexIndexSource(const std::vector<Vec3>&,
                                                        const std::vector<unsigned short>&,
                                                        const std::vector<Vec2>&,
                                                        const std::vector<Vec3>&,
                                                        const std::vector<Vec3>&) override {
        return SharePtr<VertexIndexSource>();
    }
    UploadLog log;
};

const std::vector<Vec3> kTriangle = {Vec3(0, 0, 0), Vec3(1, 0, 0), Vec3(0, 1, 0)};

TEST(RenderObject, CreateDescribesTheStandardArrays) {
    SharePtr<RenderObject> o(RenderObject::create(kTriangle, {0, 1, 2}, {Vec2(0, 0), Vec2(1, 0), Vec2(0, 1)},
                                                  {}, {}));
    const BufferDescription* pos = o->getAttributeBufferDescription("attPosition");
    ASSERT_NE(pos, nullptr);
    EXPECT_EQ(pos->m_componentCount, 3u);
    EXPECT_EQ(pos->m_dataType, DT_FLOAT);
    EXPECT_EQ(pos->m_data->getType(), DT_FLOAT3V);
    EXPECT_EQ(pos->m_data->getName(), "attPosition");
    EXPECT_TRUE(pos->m_dirty);
    EXPECT_EQ(o->getAttributeBufferDescription("attUV")->m_componentCount, 2u);
    EXPECT_EQ(o->getAttributeBufferDescription("attUV")->m_offset, 0);  // own buffer per array
    EXPECT_EQ(o->getAttributeBufferDescription("attNormal"), nullptr);  // empty list skipped
    EXPECT_EQ(o->getIndexDescription().m_dataType, DT_USHORT);
    EXPECT_EQ(o->getIndexDescription().m_data->getArraySize(), 3u);
    EXPECT_EQ(o->getBeginMode(), BM_TRIANGLES);

    const float raw[] = {0, 0, 1, 0, 0, 1};
    SharePtr<RenderObject> flat(
        RenderObject::create(raw, 3, 2, nullptr, 0, raw, 3, nullptr, 0, nullptr, 0));
    EXPECT_EQ(flat->getAttributeBufferDescription("attPosition")->m_componentCount, 2u);
    EXPECT_FALSE(flat->hasIndices());
}

TEST(RenderObject, AttributeSettersIgnoreBadInput) {
    SharePtr<RenderObject> o(new RenderObject);
    const float f[10] = {};
    o->setAttributeArray("attWide", f, 2, 5);
    o->setAttributeArray("attNull", nullptr, 2, 2);
    o->setAttributeArray("attEmpty", std::vector<Vec4>());
    o->setIndexArray(std::vector<unsigned int>());
    EXPECT_EQ(o->getBufferLayoutDescription().size(), 0u);
    EXPECT_FALSE(o->hasIndices());

    o->setAttributeArray("attColor", std::vector<Vec4>(2), BU_DYNAMIC);
    o->setAttributeArray("attColor", std::vector<Vec4>(3), BU_STREAM);  // usage kept
    EXPECT_EQ(o->getAttributeBufferDescription("attColor")->m_usage, BU_DYNAMIC);
    EXPECT_EQ(o->getAttributeBuffer("attColor")->getArraySize(), 3u);

    const unsigned int big[] = {0, 70000, 2};
    o->setIndexArray(big, 3);
    EXPECT_EQ(o->getIndexDescription().m_dataType, DT_UINT);
    EXPECT_EQ(o->getIndexDescription().m_data->getType(), DT_UINTV);
    EXPECT_EQ(o->getIndexDescription().m_data->getElementSize(), 4u);
}

TEST(RenderObject, UploadsOnlyWhatChangedAndUpdatesInPlace) {
    FakeSourceManager manager;
    SharePtr<RenderObject> o(RenderObject::create(kTriangle, {0, 1, 2}, {}, {}, {}));
    ASSERT_TRUE(o->updateHWBuffer(&manager));
    const UploadLog first = manager.log;
    EXPECT_EQ(first.vertexCreates, 1);
    EXPECT_EQ(first.indexCreates, 1);
    VertexBuffer* buffer = o->getVertexIndexSource()->getAttributeBufferPair("attPosition")->m_buffer.get();

    ASSERT_TRUE(o->updateHWBuffer(&manager));  // nothing dirty
    EXPECT_EQ(manager.log.vertexCreates, 1);
    EXPECT_EQ(manager.log.vertexUpdates, 0);

    o->setAttributeArray("attPosition", std::vector<Vec3>(3, Vec3(5, 5, 5)));
    ASSERT_TRUE(o->updateHWBuffer(&manager));
    EXPECT_EQ(manager.log.vertexCreates, 1);  // same size: updated in place
    EXPECT_EQ(manager.log.vertexUpdates, 1);
    EXPECT_EQ(o->getVertexIndexSource()->getAttributeBufferPair("attPosition")->m_buffer.get(), buffer);
    float x = 0;
    std::memcpy(&x, static_cast<FakeVertexBuffer*>(buffer)->bytes.data(), 4);
    EXPECT_EQ(x, 5.0f);

    o->setAttributeArray("attPosition", std::vector<Vec3>(4));
    o->setIndexArray(std::vector<unsigned short>{0, 1, 2});
    o->setBeginMode(BM_TRIANGLE_STRIP);
    ASSERT_TRUE(o->updateHWBuffer(&manager));
    EXPECT_EQ(manager.log.vertexCreates, 2);  // a new size replaces the buffer
    EXPECT_EQ(manager.log.indexUpdates, 1);
    EXPECT_EQ(o->getVertexIndexSource()->getAttributeBufferPairCount(), 1u);
    EXPECT_EQ(o->getVertexIndexSource()->getBeginMode(), BM_TRIANGLE_STRIP);
    SharePtr<RenderObject> fresh(RenderObject::create(kTriangle, {}, {}, {}, {}));
    EXPECT_FALSE(fresh->updateHWBuffer(nullptr));  // no source and nothing to make one
}

TEST(RenderObject, CloneSharesOrCopiesByFlagAndUploadsEverythingFirst) {
    FakeSourceManager manager;
    SharePtr<RenderObject> o(RenderObject::create(kTriangle, {0, 1, 2}, {}, {}, {}));
    ASSERT_TRUE(o->updateHWBuffer(&manager));  // the original is clean now

    SharePtr<RenderObject> shared(o->clone(0));
    SharePtr<RenderObject> copied(o->clone(RenderObject::CLONE_INDEX_DATA |
                                           RenderObject::CLONE_LAYOUT_DATA |
                                           RenderObject::CLONE_ADDITIONAL_LAYOUT_DATA));
    EXPECT_EQ(shared->getAttributeBuffer("attPosition"), o->getAttributeBuffer("attPosition"));
    EXPECT_NE(copied->getAttributeBuffer("attPosition"), o->getAttributeBuffer("attPosition"));
    EXPECT_EQ(shared->getVertexIndexSource(), nullptr);

    o->setAttributeArray("attPosition", std::vector<Vec3>(3, Vec3(9, 9, 9)));
    auto firstFloat = [](DataBuffer* b) { return static_cast<const float*>(b->getData())[0]; };
    EXPECT_EQ(firstFloat(shared->getAttributeBuffer("attPosition")), 9.0f);
    EXPECT_EQ(firstFloat(copied->getAttributeBuffer("attPosition")), 0.0f);

    FakeSourceManager cloneManager;
    ASSERT_TRUE(copied->updateHWBuffer(&cloneManager));
    EXPECT_EQ(cloneManager.log.vertexCreates, 1);
    EXPECT_EQ(cloneManager.log.indexCreates, 1);
}

TEST(BufferLayout, OffsetsStrideAndReplacement) {
    BufferLayoutDescription layout;
    layout.addBufferDescription(BufferDescription("attPosition", 3u, DT_FLOAT));
    layout.addBufferDescription(BufferDescription("attUV", 2u, DT_FLOAT));
    EXPECT_EQ(layout.find("attPosition")->m_offset, 0);
    EXPECT_EQ(layout.find("attUV")->m_offset, 12);
    EXPECT_EQ(layout.find("attUV")->m_attributeIndex, 1);
    EXPECT_EQ(layout.m_stride, 20);
    // Replacing keeps the layout consistent instead of growing the stride.
    layout.addBufferDescription(BufferDescription("attPosition", 4u, DT_FLOAT));
    EXPECT_EQ(layout.m_stride, 24);
    EXPECT_EQ(layout.find("attPosition")->m_attributeIndex, 0);
    EXPECT_EQ(layout.find("attUV")->m_offset, 16);
}

TEST(BufferLayout, StreamLayoutUploadsOneSharedBufferOnAnyChange) {
    BufferLayoutDescription layout;
    layout.addBufferDescription(BufferDescription("attPosition", 3u, DT_FLOAT));
    layout.addBufferDescription(BufferDescription("attUV", 2u, DT_FLOAT));
    auto* interleaved = new DataBuffer(DT_FLOATNV);
    float vertices[4 * 5] = {};
    interleaved->setData(vertices, 4, 5, false);
    layout.setStreamDataBuffer(interleaved);

    BufferLayoutDescription copy = layout.clone();
    EXPECT_TRUE(copy.m_streamBuffer);
    EXPECT_EQ(copy.find("attPosition")->m_data, copy.find("attUV")->m_data);
    EXPECT_NE(copy.find("attUV")->m_data.get(), interleaved);

    FakeSourceManager manager;
    SharePtr<RenderObject> o(new RenderObject);
    o->setBufferLayoutDescription(layout);
    EXPECT_TRUE(o->isContiguous());
    ASSERT_TRUE(o->updateHWBuffer(&manager));
    EXPECT_EQ(manager.log.vertexCreates, 1);
    auto* source = o->getVertexIndexSource().get();
    EXPECT_EQ(source->getAttributeBufferPair("attPosition")->m_buffer,
              source->getAttributeBufferPair("attUV")->m_buffer);
    EXPECT_EQ(source->getAttributeBufferPair("attUV")->m_buffer->getElementSize(), 20u);
    EXPECT_EQ(source->getAttributeBufferPair("attUV")->m_description.m_offset, 12);

    // A change marked on any one attribute reaches the GPU.
    o->getAttributeBufferDescription("attUV")->m_dirty = true;
    ASSERT_TRUE(o->updateHWBuffer(&manager));
    EXPECT_EQ(manager.log.vertexCreates, 2);
}

TEST(VertexIndexSource, AttributePairsByName) {
    UploadLog log;
    SharePtr<FakeSource> source(new FakeSource(log));
    SharePtr<VertexBuffer> b = source->createVertexBuffer(12, 3, BU_STATIC, kTriangle.data());
    EXPECT_TRUE(source->addAttributeBufferPair(b, BufferDescription("attPosition", 3u, DT_FLOAT)));
    EXPECT_FALSE(source->addAttributeBufferPair(b, BufferDescription("attPosition", 3u, DT_FLOAT)));
    EXPECT_FALSE(source->addAttributeBufferPair(SharePtr<VertexBuffer>(),
                                                BufferDescription("attUV", 2u, DT_FLOAT)));
    EXPECT_EQ(source->getAttributeBufferPairCount(), 1u);
    EXPECT_EQ(b->getRefCount(), 2);
    source->removeAttributeBufferPair("attPosition");
    EXPECT_EQ(b->getRefCount(), 1);
    EXPECT_EQ(source->getAttributeBufferPair("attPosition"), nullptr);
}

}  // namespace
