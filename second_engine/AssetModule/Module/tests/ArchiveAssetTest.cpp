// Asset files: every record round-trips, old model versions load by their
// rules, and no file can make a load crash or allocate beyond its size.
#include <gtest/gtest.h>

#include <cstring>

#include "second_engine/AssetModule/Module/AExJson.h"
#include "second_engine/AssetModule/Module/AImage.h"
#include "second_engine/AssetModule/Module/AMaterial.h"
#include "second_engine/AssetModule/Module/AModel.h"
#include "second_engine/AssetModule/Module/APhysics.h"
#include "second_engine/AssetModule/Module/tests/ArchiveTestSupport.h"

using namespace YM;
using ymtest::LogCapture;

namespace {

AMesh MakeMesh() {
    AMesh mesh;
    mesh.name = "body";
    AVertexElementLayout pos, uv;
    pos.type = VET_FLOAT3;
    pos.usage = 1;
    uv.type = VET_FLOAT2;
    uv.usage = 5;
    uv.setIndex = 1;
    uv.reserved = 9;
    mesh.vertexLayout.elements = {pos, uv};
    mesh.vertexLayout.RecomputeStride();
    mesh.vertices = {0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1};
    AIndicesInputLayoutDesc tri;
    tri.primitive = 3;
    tri.reserved = 77;
    tri.indices = {0, 1, 2};
    mesh.indexLists = {tri};
    ABone bone;
    bone.name = "hip";
    bone.offset.m[3] = 5.0f;
    bone.bounds.max = {1, 2, 3};
    mesh.bones = {bone};
    mesh.bounds.min = {-1, -1, -1};
    mesh.materialIndex = 2;
    AMorphTarget target;
    target.reserved = 4;
    target.fullWeight = 50.0f;
    target.offsetLayout.elements = {pos};
    target.offsetLayout.RecomputeStride();
    target.offsets = {0.5f, 0, 0};
    target.vertexIndices = {1};
    AMorpherChannel channel;
    channel.name = "smile";
    channel.targets = {target, AMorphTarget()};
    AMorpher morpher;
    morpher.name = "face";
    morpher.channels = {channel};
    mesh.morphers = {morpher, AMorpher()};
    return mesh;
}

AModel* MakeModel() {
    auto* model = new AModel();
    model->root = std::make_unique<ANode>();
    model->root->name = "root";
    ANode* a = model->root->AddChild();
    a->name = "a";
    a->local.m[7] = 2.0f;
    a->meshIndices = {0, 0};
    model->root->AddChild()->name = "b";
    model->meshes = {MakeMesh()};
    return model;
}

TEST(YMModel, RoundTripsEveryRecord) {
    AModel* model = MakeModel();
    const std::string path = ymtest::TestPath("model");
    ASSERT_TRUE(model->Save(path.c_str()));
    auto* back = new AModel();
    ASSERT_TRUE(back->Load(path.c_str()));
    EXPECT_EQ(back->context.version, 4u);
    EXPECT_EQ(back->path, path);
    ASSERT_NE(back->root, nullptr);
    ASSERT_EQ(back->root->children.size(), 2u);
    const ANode& a = *back->root->children[0];
    EXPECT_EQ(a.name, "a");
    EXPECT_EQ(a.parent, back->root.get());
    EXPECT_EQ(a.local.m[7], 2.0f);
    EXPECT_EQ(a.meshIndices, (std::vector<uint32_t>{0, 0}));
    EXPECT_EQ(back->root->children[1]->name, "b");
    ASSERT_EQ(back->meshes.size(), 1u);
    const AMesh& m = back->meshes[0];
    EXPECT_EQ(m.name, "body");
    EXPECT_EQ(m.vertexLayout.stride, 20u);
    EXPECT_EQ(m.VertexCount(), 3u);
    EXPECT_EQ(m.vertexLayout.elements[1].setIndex, 1);
    EXPECT_EQ(m.vertexLayout.elements[1].reserved, 9);
    EXPECT_EQ(m.vertices, model->meshes[0].vertices);
    EXPECT_EQ(m.indexLists[0].primitive, 3);
    EXPECT_EQ(m.indexLists[0].reserved, 77u);
    EXPECT_EQ(m.indexLists[0].indices, (std::vector<uint16_t>{0, 1, 2}));
    EXPECT_EQ(m.bones[0].name, "hip");
    EXPECT_EQ(m.bones[0].offset.m[3], 5.0f);
    EXPECT_EQ(m.bones[0].bounds.max.z, 3.0f);
    EXPECT_EQ(m.bounds.min.x, -1.0f);
    EXPECT_EQ(m.materialIndex, 2u);
    ASSERT_EQ(m.morphers.size(), 2u);
    const AMorphTarget& t = m.morphers[0].channels[0].targets[0];
    EXPECT_EQ(m.morphers[0].channels[0].name, "smile");
    EXPECT_EQ(t.fullWeight, 50.0f);
    EXPECT_EQ(t.reserved, 4u);
    EXPECT_EQ(t.offsetLayout.stride, 12u);
    EXPECT_EQ(t.offsets, (std::vector<float>{0.5f, 0, 0}));
    EXPECT_EQ(t.vertexIndices, (std::vector<uint32_t>{1}));
    EXPECT_EQ(m.morphers[0].channels[0].targets[1].offsets.size(), 0u);
    EXPECT_GT(back->GetMemoryUsage(), sizeof(AModel));
    // Copies of a node tree keep their own parent links.
    ANode copy = *back->root;
    EXPECT_EQ(copy.children[0]->parent, &copy);
    model->Release();
    back->Release();
}

TEST(YMModel, SizeBitsAndSizeOfFloatPerType) {
    const uint32_t floats[] = {0, 1, 2, 3, 4, 4, 0};
    for (uint8_t t = 0; t <= 6; ++t) {
        AVertexElementLayout e;
        e.type = t;
        EXPECT_EQ(e.SizeOfFloat(), floats[t]);
        EXPECT_EQ(e.SizeBits(), floats[t] * 4);
    }
}

// One mesh in the layout a file of the given version holds.
ymtest::Bytes OldModel(uint32_t version) {
    ymtest::Bytes b;
    b.Tag("ym_mod").Put<uint32_t>(version).Put<uint8_t>(0).Put<uint32_t>(1);
    b.Str("m").Put<uint32_t>(1).Put<uint8_t>(3).Put<uint8_t>(1).Put<uint8_t>(0).Put<uint8_t>(0);
    b.Put<uint32_t>(1).Put<uint8_t>(3);
    if (version >= 4) b.Put<uint32_t>(0);
    b.Put<uint32_t>(3).Put<uint16_t>(0).Put<uint16_t>(1).Put<uint16_t>(2);
    b.Put<uint32_t>(9);
    for (int i = 0; i < 9; ++i) b.Put<float>(float(i));
    b.Put<uint32_t>(0).Zeros(24).Put<uint32_t>(5);
    if (version >= 2) {
        b.Put<uint32_t>(1).Str("mo").Put<uint32_t>(1).Str("ch").Put<uint32_t>(1);
        b.Put<uint32_t>(0);
        if (version >= 3) b.Put<float>(40.0f);
        b.Put<uint32_t>(0).Put<uint32_t>(0).Put<uint32_t>(0);
    }
    return b;
}

TEST(YMModel, OldVersionsLoadByTheirLayout) {
    struct Case {
        uint32_t version;
        size_t morphers;
        float fullWeight;
    };
    for (const Case& c : {Case{1, 0, 0}, Case{2, 1, 100.0f}, Case{3, 1, 40.0f}, Case{4, 1, 40.0f}}) {
        const std::string path = ymtest::TestPath("v" + std::to_string(c.version));
        ymtest::WriteFileBytes(path + ".ymmod", OldModel(c.version).data);
        AModel model;
        ASSERT_TRUE(model.Load(path.c_str())) << c.version;
        ASSERT_EQ(model.meshes.size(), 1u);
        const AMesh& m = model.meshes[0];
        EXPECT_EQ(m.indexLists[0].indices, (std::vector<uint16_t>{0, 1, 2})) << c.version;
        EXPECT_EQ(m.vertices.size(), 9u);
        EXPECT_EQ(m.materialIndex, 5u);
        ASSERT_EQ(m.morphers.size(), c.morphers) << c.version;
        if (c.morphers) {
            EXPECT_EQ(m.morphers[0].channels[0].targets[0].fullWeight, c.fullWeight);
        }

        // Saving writes the newest layout with version 4.
        const std::string again = path + "_saved";
        ASSERT_TRUE(model.Save(again.c_str()));
        AModel reloaded;
        ASSERT_TRUE(reloaded.Load(again.c_str()));
        EXPECT_EQ(reloaded.context.version, 4u);
        EXPECT_EQ(reloaded.meshes[0].vertices, m.vertices);
    }
}

TEST(YMModel, EmptyVersionZeroAndUnsavableModels) {
    LogCapture log;
    const std::string path = ymtest::TestPath("v0");
    ymtest::WriteFileBytes(path + ".ymmod", ymtest::Bytes().Tag("ym_mod").Put<uint32_t>(0).data);
    AModel model;
    EXPECT_TRUE(model.Load(path.c_str()));
    EXPECT_FALSE(model.IsValid());
    FileWriter* w = FileSystem::CreateFileWriter((path + "_x").c_str(), 1);
    EXPECT_FALSE(model.Save(*w));
    w->Release();
    EXPECT_TRUE(log.Has(LogSystem::Warn, "AMesh & ANode Size = 0 ,Save: So don't do anything!"));

    ymtest::WriteFileBytes(path + "s.ymmod", {'y', 'm'});
    EXPECT_FALSE(model.Load((path + "s").c_str()));
    EXPECT_TRUE(log.Has(LogSystem::Error, "AModel Load Failed: Format Error!"));
}

TEST(YMModel, TruncatedFileLoadsAsFarAsItGoes) {
    // Cut where the morpher count starts: the missing count reads as 0 and the
    // load succeeds with what was there.
    ymtest::Bytes b = OldModel(4);
    const size_t morpherSection = 4 + 6 + 4 + 6 + 4 + 4 + 4 + 4 + 4 + 4;
    b.data.resize(b.data.size() - morpherSection);
    const std::string path = ymtest::TestPath("cut");
    ymtest::WriteFileBytes(path + ".ymmod", b.data);
    AModel model;
    EXPECT_TRUE(model.Load(path.c_str()));
    ASSERT_EQ(model.meshes.size(), 1u);
    EXPECT_EQ(model.meshes[0].vertices.size(), 9u);
    EXPECT_EQ(model.meshes[0].materialIndex, 5u);
    EXPECT_TRUE(model.meshes[0].morphers.empty());

    // Cut inside a list: the list announces more than the file holds.
    ymtest::Bytes c = OldModel(4);
    c.data.resize(c.data.size() - 30);
    ymtest::WriteFileBytes(path + "2.ymmod", c.data);
    EXPECT_FALSE(model.Load((path + "2").c_str()));
}

TEST(YMModel, CountsBeyondTheFileAndDeepTreesFailCleanly) {
    struct Case {
        const char* name;
        ymtest::Bytes bytes;
    };
    std::vector<Case> cases;
    cases.push_back({"meshes", ymtest::Bytes().Tag("ym_mod").Put<uint32_t>(4).Put<uint8_t>(0).Put<uint32_t>(0xffffffffu)});
    ymtest::Bytes floats = OldModel(4);
    // Vertex float count at its offset: header 10, flag 1, mesh count 4, name 5, layout 8, index list 19.
    std::memset(&floats.data[10 + 1 + 4 + 5 + 8 + 4 + 1 + 4 + 4 + 6], 0xff, 4);
    cases.push_back({"floats", floats});
    ymtest::Bytes deep;
    deep.Tag("ym_mod").Put<uint32_t>(4).Put<uint8_t>(1);
    for (int i = 0; i < 400; ++i) deep.Str("").Zeros(64).Put<uint32_t>(1);
    deep.Str("").Zeros(64).Put<uint32_t>(0).Put<uint32_t>(0);
    for (int i = 0; i < 400; ++i) deep.Put<uint32_t>(0);
    deep.Put<uint32_t>(0);
    cases.push_back({"deep", deep});
    for (const Case& c : cases) {
        const std::string path = ymtest::TestPath(c.name);
        ymtest::WriteFileBytes(path + ".ymmod", c.bytes.data);
        AModel model;
        EXPECT_FALSE(model.Load(path.c_str())) << c.name;
        EXPECT_FALSE(model.IsValid()) << c.name;
    }
}

TEST(YMAnimation, RoundTripsClipsAndKeys) {
    AAnimation anim;
    AAnimationElement clip;
    clip.name = "walk";
    clip.duration = 30;
    clip.ticksPerSecond = 24;
    ANodeAnim node;
    node.nodeName = "hip";
    node.positionKeys = {{0.0, {1, 2, 3}}, {1.5, {4, 5, 6}}};
    node.rotationKeys = {{0.5, {0.1f, 0.2f, 0.3f, 0.9f}}};
    node.scalingKeys = {{2.0, {1, 1, 1}}};
    node.preState = 1;
    node.postState = 2;
    clip.channels = {node};
    anim.clips = {clip, AAnimationElement()};
    const std::string path = ymtest::TestPath("anim");
    ASSERT_TRUE(anim.Save(path.c_str()));

    // A rotation key is time, then x, y, z, w on disk.
    std::vector<uint8_t> bytes = ymtest::ReadFileBytes(path + ".ymanim");
    const size_t rot = 7 + 4 + 4 + (4 + 4) + 8 + 8 + 4 + (4 + 3) + 4 + 2 * 20 + 4;
    double time;
    float q[4];
    std::memcpy(&time, &bytes[rot], 8);
    std::memcpy(q, &bytes[rot + 8], 16);
    EXPECT_EQ(time, 0.5);
    EXPECT_EQ(q[0], 0.1f);
    EXPECT_EQ(q[3], 0.9f);

    AAnimation back;
    ASSERT_TRUE(back.Load(path.c_str()));
    ASSERT_EQ(back.clips.size(), 2u);
    EXPECT_EQ(back.clips[0].name, "walk");
    EXPECT_EQ(back.clips[0].duration, 30.0);
    EXPECT_EQ(back.clips[0].ticksPerSecond, 24.0);
    EXPECT_EQ(back.clips[1].duration, -1.0);
    const ANodeAnim& n = back.clips[0].channels[0];
    EXPECT_EQ(n.positionKeys[1].time, 1.5);
    EXPECT_EQ(n.positionKeys[1].value[2], 6.0f);
    EXPECT_EQ(n.rotationKeys[0].value[2], 0.3f);
    EXPECT_EQ(n.scalingKeys[0].time, 2.0);
    EXPECT_EQ(n.preState, 1);
    EXPECT_EQ(n.postState, 2);
    EXPECT_EQ(back.GetType(), 2u);
}

TEST(YMAnimation, WrongHeaderIsReportedAtInfoLevelAndEmptyIsNotSaved) {
    LogCapture log;
    const std::string path = ymtest::TestPath("bad");
    ymtest::WriteFileBytes(path + ".ymanim", ymtest::Bytes().Tag("ym_anix").Put<uint32_t>(1).data);
    AAnimation anim;
    EXPECT_FALSE(anim.Load(path.c_str()));
    EXPECT_TRUE(log.Has(LogSystem::Info, "AAnimation Load Faild: Format Error!"));
    FileWriter* w = FileSystem::CreateFileWriter((path + "_x").c_str(), 1);
    EXPECT_FALSE(anim.Save(*w));
    w->Release();
    EXPECT_TRUE(log.Has(LogSystem::Warn, "AAnimation Size = 0, Save: So don't do anything!"));
}

AMaterial MakeMaterial() {
    AMaterial mtl;
    mtl.name = "store";
    APasses pass;
    pass.name = "p0";
    AValue colour;
    for (int i = 0; i < 4; ++i) {
        AValue c;
        c.SetDouble(i * 0.25);
        colour.Push(c);
    }
    pass.uniforms = {AUniform("u_color", colour)};
    AShader vs, fs;
    vs.description.SetMember("source", AValue(std::string("a.vert")));
    vs.description.SetMember("type", AValue(std::string("vertex")));
    vs.description.SetMember("defination", AValue(std::string("")));
    fs.description = vs.description;
    pass.shaders = {vs, fs};
    AValue on;
    on.SetBool(true);
    pass.options = {AOption("depthTest", on)};
    ATechniques tech;
    tech.name = "t0";
    tech.passes = {pass};
    AMaterialElement element;
    element.name = "skin";
    element.techniques = {tech};
    mtl.materials = {element};
    return mtl;
}

TEST(YMMaterial, RoundTripsTheWholeTree) {
    AMaterial mtl = MakeMaterial();
    const std::string path = ymtest::TestPath("mtl");
    ASSERT_TRUE(mtl.Save(path.c_str()));
    AMaterial back;
    ASSERT_TRUE(back.Load(path.c_str()));
    EXPECT_EQ(back.name, "store");
    ASSERT_EQ(back.materials.size(), 1u);
    const APasses& p = back.materials[0].techniques[0].passes[0];
    EXPECT_EQ(back.materials[0].name, "skin");
    EXPECT_EQ(back.materials[0].techniques[0].name, "t0");
    EXPECT_EQ(p.name, "p0");
    ASSERT_EQ(p.uniforms.size(), 1u);
    EXPECT_EQ(p.uniforms[0].name, "u_color");
    EXPECT_EQ(p.uniforms[0].value.GetElements()[3].GetDouble(), 0.75);
    ASSERT_EQ(p.shaders.size(), 2u);
    EXPECT_STREQ(p.shaders[1].description.Find("source")->GetString(), "a.vert");
    EXPECT_EQ(p.options[0].name, "depthTest");
    EXPECT_TRUE(p.options[0].value.GetBool());
    EXPECT_EQ(back.GetType(), 3u);
    EXPECT_GT(back.GetMemoryUsage(), sizeof(AMaterial));
}

TEST(YMMaterial, UniformAndOptionShareTheirBytes) {
    const std::string path = ymtest::TestPath("uo.bin");
    AContext ctx;
    AValue v;
    v.SetInt32(-4);
    FileWriter* w = FileSystem::CreateFileWriter(path.c_str(), 1);
    AUniform("same", v).Serialize(*w, ctx);
    w->Release();
    FileReader* r = FileSystem::CreateFileReader(path.c_str());
    AOption option;
    option.Deserialize(*r, ctx);
    r->Release();
    EXPECT_EQ(option.name, "same");
    EXPECT_EQ(option.value.GetInteger(), -4);
}

TEST(YMMaterial, ZeroMaterialsLoadButAreNotSaved) {
    LogCapture log;
    const std::string path = ymtest::TestPath("empty");
    ymtest::WriteFileBytes(path + ".ymmtl", ymtest::Bytes().Tag("ym_mtl").Put<uint32_t>(1).Str("n").Put<uint32_t>(0).data);
    AMaterial mtl;
    EXPECT_TRUE(mtl.Load(path.c_str()));
    EXPECT_TRUE(log.Has(LogSystem::Info, "AMaterial Load Success!"));
    EXPECT_EQ(mtl.name, "n");
    log.Clear();
    FileWriter* w = FileSystem::CreateFileWriter((path + "_x").c_str(), 1);
    EXPECT_FALSE(mtl.Save(*w));
    w->Release();
    EXPECT_TRUE(log.lines.empty());
}

TEST(YMImage, MessagesMatchTheirCells) {
    const std::string path = ymtest::TestPath("imgmsg");
    ymtest::WriteFileBytes(path, {1});
    struct Op {
        const char* name;
        bool (*run)(AImage&, Archive&, const char*);
    };
    const Op ops[] = {
        {"save path", [](AImage& i, Archive&, const char* p) { return i.Save(p); }},
        {"save archive", [](AImage& i, Archive& a, const char*) { return i.Save(a); }},
        {"load path", [](AImage& i, Archive&, const char* p) { return i.Load(p); }},
        {"load archive", [](AImage& i, Archive& a, const char*) { return i.Load(a); }},
    };
    const char* expected[4][4] = {
        {"RawPNG not supported, please modify 'YMConfig' file ", "RawJPEG not supported, please modify 'YMConfig' file ",
         "RawRGBE not supported, please modify 'YMConfig' file ", "Invalid Image Type[5] !"},
        {"RawPNG not supported, please modify 'YMConfig' file ", "RawJPEG not supported, please modify 'YMConfig' file ",
         "Save(Archive& Ar) RawRGBE not supported ", "Invalid Image Type[5] !"},
        {"RawPNG not supported, please modify 'YMConfig' file ", "RawJPEG not supported, please modify 'YMConfig' file ",
         "RawRGBE not supported, please modify 'YMConfig' file ", "Invalid Image Type[5] !"},
        {"RawPNG not supported, please modify 'YMConfig' file ", "Load(Archive& Ar) RawJPEG not supported ",
         "Load(Archive& Ar) RawRGBE not supported ", "Invalid Image Type[5] !"},
    };
    const uint32_t types[] = {6, 7, 8, 5};
    for (int op = 0; op < 4; ++op)
        for (int t = 0; t < 4; ++t) {
            AImage image(types[t]);
            FileReader* r = FileSystem::CreateFileReader(path.c_str());
            LogCapture log;
            EXPECT_FALSE(ops[op].run(image, *r, path.c_str()));
            r->Release();
            ASSERT_EQ(log.lines.size(), 1u) << ops[op].name << " " << types[t];
            EXPECT_EQ(log.lines[0].level, LogSystem::Error);
            EXPECT_EQ(log.lines[0].text, expected[op][t]) << ops[op].name << " " << types[t];
        }
    LogCapture log;
    AImage image(6);
    EXPECT_FALSE(image.Save(static_cast<const char*>(nullptr)));
    EXPECT_FALSE(image.Load(static_cast<const char*>(nullptr)));
    EXPECT_TRUE(log.Has(LogSystem::Error, "AImage Save sFullPath is nullptr"));
    EXPECT_TRUE(log.Has(LogSystem::Error, "AImage Load sFullPath is nullptr"));
}

TEST(YMPhysics, MaterialWordsRoundTripBitForBit) {
    APhysicsMaterial mtl;
    mtl.name = "phys";
    APhysicsMaterialElement e;
    e.name = "rubber";
    e.values[0] = 0x7fc00001u;  // a quiet NaN with payload
    e.values[1] = 0x7f800001u;  // a signalling NaN
    e.values[2] = 0xffffffffu;
    e.flag1 = 1;
    e.flag2 = 200;
    mtl.elements = {e};
    const std::string path = ymtest::TestPath("pm");
    ASSERT_TRUE(mtl.Save(path.c_str()));
    APhysicsMaterial back;
    ASSERT_TRUE(back.Load(path.c_str()));
    EXPECT_EQ(back.name, "phys");
    ASSERT_EQ(back.elements.size(), 1u);
    EXPECT_EQ(back.elements[0].name, "rubber");
    EXPECT_EQ(0, std::memcmp(back.elements[0].values, e.values, 12));
    EXPECT_EQ(back.elements[0].flag2, 200);
    EXPECT_EQ(back.GetType(), 10u);
}

TEST(YMPhysics, MeshRoundTripsAndHugeLengthsFail) {
    APhysicsMesh mesh;
    mesh.name = "hull";
    APhysicsMeshElement e;
    e.data = {1, 2, 3, 4, 5};
    e.flag = 7;
    mesh.elements = {e, APhysicsMeshElement()};
    const std::string path = ymtest::TestPath("pmesh");
    ASSERT_TRUE(mesh.Save(path.c_str()));
    APhysicsMesh back;
    ASSERT_TRUE(back.Load(path.c_str()));
    ASSERT_EQ(back.elements.size(), 2u);
    EXPECT_EQ(back.elements[0].data, e.data);
    EXPECT_EQ(back.elements[0].flag, 7);
    EXPECT_EQ(back.GetType(), 9u);

    const std::string huge = ymtest::TestPath("huge");
    ymtest::WriteFileBytes(huge + ".ympymesh", ymtest::Bytes()
                                                   .Tag("ym_pymesh")
                                                   .Put<uint32_t>(1)
                                                   .Str("x")
                                                   .Put<uint32_t>(1)
                                                   .Put<uint32_t>(0xffffffffu)
                                                   .Zeros(8)
                                                   .data);
    EXPECT_FALSE(back.Load(huge.c_str()));
    EXPECT_TRUE(back.elements.empty());

    LogCapture log;
    ymtest::WriteFileBytes(huge + "2.ympymtl", ymtest::Bytes().Tag("ym_pymtX").data);
    APhysicsMaterial m;
    EXPECT_FALSE(m.Load((huge + "2").c_str()));
    EXPECT_TRUE(log.Has(LogSystem::Error, "APhysicsMaterial Load Failed: Format Error!"));
}

TEST(YMAssetPath, NullPathsMissingFilesAndUnwritablePaths) {
    AModel model;
    AAnimation anim;
    AMaterial mtl;
    AExJson json;
    APhysicsMesh pmesh;
    APhysicsMaterial pmtl;
    AAsset* assets[] = {&model, &anim, &mtl, &json, &pmesh, &pmtl};
    const char* names[] = {"AModel", "AAnimation", "AMaterial", "AExJson", "APhysicsMesh", "APhysicsMaterial"};
    const char* exts[] = {".ymmod", ".ymanim", ".ymmtl", ".ymjson", ".ympymesh", ".ympymtl"};
    for (int i = 0; i < 6; ++i) {
        LogCapture log;
        EXPECT_FALSE(assets[i]->Save(static_cast<const char*>(nullptr)));
        EXPECT_TRUE(log.Has(LogSystem::Error, std::string(names[i]) + " Save sFullPath is nullptr"));
        EXPECT_FALSE(assets[i]->Load(static_cast<const char*>(nullptr)));
        EXPECT_TRUE(log.HasPrefix(LogSystem::Error, std::string(names[i]) + " Load sFullPath is nullptr"));
        const std::string missing = ymtest::TestPath(names[i]);
        EXPECT_FALSE(assets[i]->Load(missing.c_str()));
        EXPECT_TRUE(log.Has(LogSystem::Warn, "File: " + missing + exts[i] + " non-existent"));
        EXPECT_TRUE(log.Has(LogSystem::Error, "The File:[" + missing + exts[i] + "] non-existent!"));
    }
    AModel* full = MakeModel();
    LogCapture log;
    const std::string bad = ymtest::TestPath("no_such_dir") + "/model";
    EXPECT_FALSE(full->Save(bad.c_str()));
    EXPECT_TRUE(log.Has(LogSystem::Error, "CreateFileWriter Failed! File:[" + bad + ".ymmod]"));
    full->Release();
}

}  // namespace
