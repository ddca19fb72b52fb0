// Hostile scene files: each used to crash the loader, exhaust the machine, or
// pass the check with a value the game cannot work with. Each must be refused
// with a message that names the file, where, and what is too large or too deep.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Probes.h"
#include "platform/SceneLoader.h"
#include "platform/SceneLoaderData.h"

namespace {

std::vector<std::string> Faults(const std::string& text) {
    std::vector<std::string> errors;
    auto data = ParseSceneText(text, "hostile.json", errors);
    if (data) ValidateSceneData(*data, errors);
    return errors;
}

std::string Repeat(const std::string& s, size_t n) {
    std::string out;
    out.reserve(s.size() * n);
    for (size_t i = 0; i < n; ++i) out += s;
    return out;
}

// An object nested `levels` deep through "children".
std::string NestedChildren(size_t levels) {
    return R"({"objects": [)" + Repeat(R"({"name": "N", "children": [)", levels) + R"({"name": "Leaf"})" +
           Repeat("]}", levels) + "]}";
}

// Templates T0..Tn, each Tk holding `copies` placements of Tk-1; one object places the last.
std::string TemplateFan(size_t levels, size_t copies) {
    std::string t = R"({"templates": [{"name": "T0"})";
    for (size_t k = 1; k <= levels; ++k) {
        t += R"(, {"name": "T)" + std::to_string(k) + R"(", "children": [)";
        for (size_t c = 0; c < copies; ++c)
            t += (c ? ", " : "") + std::string(R"({"template": "T)") + std::to_string(k - 1) + R"("})";
        t += "]}";
    }
    return t + R"(], "objects": [{"template": "T)" + std::to_string(levels) + R"("}]})";
}

// One template of `children` + 1 objects, placed `placements` times at the top.
std::string ManyPlacements(size_t children, size_t placements) {
    std::string t = R"({"templates": [{"name": "Chunk", "children": [)";
    for (size_t c = 0; c < children; ++c) t += (c ? ", " : "") + std::string(R"({"name": "C"})");
    t += R"(]}], "objects": [)";
    for (size_t p = 0; p < placements; ++p) t += (p ? ", " : "") + std::string(R"({"template": "Chunk"})");
    return t + "]}";
}

std::string WithComponent(const std::string& component) {
    return R"({"objects": [{"name": "A", "components": [)" + component + "]}]}";
}

struct Case {
    const char* name;
    std::string text;
    std::string fragment;  // the message must hold this
};
// Printed by name, so a case's listing says which it is.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class HostileScene : public ::testing::TestWithParam<Case> {};

TEST_P(HostileScene, IsRefusedSayingWhatIsWrong) {
    const Case& c = GetParam();
    std::vector<std::string> errors = Faults(c.text);
    ASSERT_FALSE(errors.empty()) << "accepted";
    bool found = false;
    for (const std::string& e : errors) {
        EXPECT_EQ(e.rfind("hostile.json", 0), 0u) << e;
        found = found || e.find(c.fragment) != std::string::npos;
    }
    EXPECT_TRUE(found) << "wanted \"" << c.fragment << "\" in "
                       << ::testing::PrintToString(std::vector<std::string>(
                              errors.begin(), errors.begin() + std::min<size_t>(errors.size(), 5)));
}

INSTANTIATE_TEST_SUITE_P(
    Table, HostileScene,
    ::testing::Values(
        // Too large for a double: the JSON library threw an uncaught out_of_range (abort).
        Case{"NumberBeyondDouble", R"({"objects": [{"name": "A", "position": [1e400, 0, 0]}]})",
             "hostile.json:1:41: number overflow parsing '1e400'"},
        Case{"NumberBeyondDoubleOnLaterLine", "{\n\"uiReferenceResolution\": [-1e999, 1]}",
             "hostile.json:2:"},
        // Stack exhaustion in the reader and in every recursive walk after it.
        Case{"HundredThousandNestedChildren", NestedChildren(100000),
             "hostile.json:1:3443: lists and objects nest more than 256 levels deep"},
        Case{"DeepListInAValue",
             WithComponent(R"({"type": "Probe", "fields": {"Label": )" + Repeat("[", 200000) + Repeat("]", 200000) +
                           "}}"),
             "lists and objects nest more than 256 levels deep"},
        Case{"JustTooDeep", "{\"a\": " + Repeat("[", 256) + Repeat("]", 256) + "}",
             "hostile.json:1:262: lists and objects nest more than 256 levels deep"},
        // A 2 KB file describing a billion objects.
        Case{"TemplatesPlacingEachOtherTenTimesNineDeep", TemplateFan(9, 10),
             "hostile.json: /: the scene makes 2345679011 objects once its templates are placed "
             "(at most 100000; template \"T9\" alone makes 1111111111)"},
        // A small template placed a thousand times: the total is to blame, not the template.
        Case{"ASmallTemplatePlacedAThousandTimes", ManyPlacements(110, 1000),
             "hostile.json: /: the scene makes 111111 objects once its templates are placed (at most 100000)"},
        Case{"TemplatesPlacingEachOtherSeventeenDeep", TemplateFan(16, 1),
             "hostile.json: /objects/0: templates placed inside templates go 17 deep here (at most 16)"},
        Case{"ObjectsNestingTooDeepOnceTemplatesArePlaced",
             R"({"templates": [{"name": "Deep", "children": [)" + Repeat(R"({"name": "N", "children": [)", 60) +
                 R"({"name": "Leaf"})" + Repeat("]}", 60) + R"(]}], "objects": [)" +
                 Repeat(R"({"name": "M", "children": [)", 45) + R"({"template": "Deep"})" + Repeat("]}", 45) + "]}",
             "hostile.json: /objects/0: objects nest 107 levels deep here once templates are placed (at most 100)"},
        // Finite as a double, infinite as the 32-bit float the game stores.
        Case{"ScaleBeyondFloat", R"({"objects": [{"name": "A", "scale": 1e39}]})",
             "hostile.json: /objects/0/scale: the number for \"scale\" is too large"},
        Case{"PositionComponentBeyondFloat", R"({"objects": [{"name": "A", "position": [0, -3.5e38, 0]}]})",
             "/objects/0/position/1: the number for \"position\" is too large"},
        Case{"FrictionBeyondFloat",
             WithComponent(R"({"type": "BoxCollider", "fields": {"material": {"friction": 1e300}}})"),
             "/fields/material/friction: the number for \"friction\" is too large"},
        Case{"ReferenceResolutionBeyondFloat", R"({"uiReferenceResolution": [1e300, 1280]})",
             "hostile.json: /uiReferenceResolution: the number for \"uiReferenceResolution\" is too large"},
        Case{"BehaviourFloatBeyondFloat", WithComponent(R"({"type": "Probe", "fields": {"Speed": -1e39}})"),
             "/fields/Speed: the number for field \"Speed\" is too large"},
        Case{"AnimatorFloatBeyondFloat",
             WithComponent(R"({"type": "Animator", "fields": {"floats": {"RunFactor": 4e38}}})"),
             "/fields/floats/RunFactor: the number for parameter \"RunFactor\" is too large"},
        Case{"QuaternionBeyondFloat",
             R"({"objects": [{"name": "A", "rotation": {"x": 1e39, "y": 0, "z": 0, "w": 1}}]})",
             "/objects/0/rotation: expected Euler degrees"},
        // Integers that do not fit where they go.
        Case{"AnimatorIntegerBeyondInt",
             WithComponent(R"({"type": "Animator", "fields": {"ints": {"CharAnimStat": 1000000000000}}})"),
             "/fields/ints/CharAnimStat: the integer for parameter \"CharAnimStat\" is out of range"},
        Case{"FontSizeBeyondTheScreen", WithComponent(R"({"type": "TextLabel", "fields": {"fontSize": 1e30}})"),
             "/fields/fontSize: field \"fontSize\" must lie within 0..1000, not 1e+30"},
        Case{"SixtyFourBitLayer", R"({"objects": [{"name": "A", "layer": 18446744073709551615}]})",
             "/objects/0/layer: layer 18446744073709551615 is out of range 0..31"},
        Case{"SixtyFourBitLayerName", R"({"layers": {"names": {"Far": 18446744073709551615}}})",
             "/layers/names/Far: layer 18446744073709551615 is out of range 0..31"}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(HostileSceneLimits, TheLimitsThemselvesAreAccepted) {
    // Exactly at each limit is still a scene: 100 object levels (99 plus the leaf).
    std::vector<std::string> errors = Faults(NestedChildren(99));
    EXPECT_TRUE(errors.empty()) << ::testing::PrintToString(errors);
    // The object's placement goes through T15, T14, ..., T0: 16 templates.
    errors = Faults(TemplateFan(15, 1));
    EXPECT_TRUE(errors.empty()) << ::testing::PrintToString(errors);
    // Templates T0..T4 make 1 + 11 + 111 + 1111 + 11111 = 12345 objects and the
    // placed copy of T4 another 11111: 23456 in all.
    errors = Faults(TemplateFan(4, 10));
    EXPECT_TRUE(errors.empty()) << ::testing::PrintToString(errors);
}

TEST(HostileSceneLimits, ManySiblingsAndManyKeysStillLoadAndDuplicatesAreFound) {
    // Tens of thousands of siblings and one object with as many keys: the
    // reader stays linear in the file and still finds the one duplicate.
    std::string objects;
    for (int i = 0; i < 50000; ++i) objects += (i ? ", " : "") + std::string(R"({"name": "O)") + std::to_string(i) + "\"}";
    std::string materials;
    for (int i = 0; i < 50000; ++i) materials += R"("M)" + std::to_string(i) + R"(": "#102030", )";
    materials += R"("M17": "#ffffff")";
    std::vector<std::string> errors =
        Faults(R"({"materials": {)" + materials + R"(}, "objects": [)" + objects + "]}");
    ASSERT_EQ(errors.size(), 1u) << ::testing::PrintToString(errors);
    EXPECT_EQ(errors[0], "hostile.json: /materials: duplicate key \"M17\"");
}

// Small objects are searched key by key, larger ones through a set built once
// they grow: a duplicate of the first key is found on either side of the change.
class DuplicateKeyAtSize : public ::testing::TestWithParam<int> {};

TEST_P(DuplicateKeyAtSize, IsFoundOnceAndADistinctLastKeyIsNot) {
    const int n = GetParam();
    std::string materials;
    for (int i = 0; i < n; ++i) materials += R"("M)" + std::to_string(i) + R"(": "#102030", )";
    std::vector<std::string> errors = Faults(R"({"materials": {)" + materials + R"("M0": "#ffffff"}})");
    ASSERT_EQ(errors.size(), 1u) << ::testing::PrintToString(errors);
    EXPECT_EQ(errors[0], "hostile.json: /materials: duplicate key \"M0\"");
    errors = Faults(R"({"materials": {)" + materials + R"("Last": "#ffffff"}})");
    EXPECT_TRUE(errors.empty()) << ::testing::PrintToString(errors);
}

INSTANTIATE_TEST_SUITE_P(Keys, DuplicateKeyAtSize, ::testing::Values(1, 30, 31, 32, 33, 64),
                         [](const auto& info) { return "Keys" + std::to_string(info.param); });

class SceneFileOnDisk : public ::testing::Test {
protected:
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() /
              ("swaystack-hostile-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::filesystem::path dir;
};

TEST_F(SceneFileOnDisk, ADirectoryIsReportedAsOneNotAsBadJson) {
    std::vector<std::string> errors;
    EXPECT_FALSE(CheckSceneFile(dir.string(), errors));
    ASSERT_EQ(errors.size(), 1u) << ::testing::PrintToString(errors);
    EXPECT_EQ(errors[0], dir.string() + ": cannot read the scene file: Is a directory");
}

TEST_F(SceneFileOnDisk, AMissingFileSaysWhyItCannotBeOpened) {
    const std::string path = (dir / "absent.json").string();
    std::vector<std::string> errors;
    EXPECT_FALSE(CheckSceneFile(path, errors));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], path + ": cannot open the scene file: No such file or directory");
    const std::string below = (dir / "absent" / "scene.json").string();
    errors.clear();
    EXPECT_FALSE(CheckSceneFile(below, errors));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], below + ": cannot open the scene file: No such file or directory");
}

TEST_F(SceneFileOnDisk, AHugeNumberInAFileIsAMessageNotAnAbort) {
    const std::string path = (dir / "huge.json").string();
    std::ofstream(path) << "{\n  \"objects\": [{\"name\": \"A\", \"scale\": 1e400}]\n}\n";
    std::vector<std::string> errors;
    EXPECT_FALSE(CheckSceneFile(path, errors));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], path + ":2:38: number overflow parsing '1e400' (too large for a number)");
}

// Endless or blocking input: each used to abort on bad_alloc, grow until
// killed, or wait forever for a writer.
TEST_F(SceneFileOnDisk, EndlessDevicesAreRefusedAsNotRegularFiles) {
    for (const char* device : {"/dev/zero", "/dev/urandom"}) {
        std::vector<std::string> errors;
        EXPECT_FALSE(CheckSceneFile(device, errors)) << device;
        ASSERT_EQ(errors.size(), 1u) << device;
        EXPECT_EQ(errors[0], std::string(device) +
                                 ": cannot read the scene file: it is a character device, not a regular file");
    }
}

TEST_F(SceneFileOnDisk, AFifoIsRefusedWithoutWaitingForAWriter) {
    const std::string path = (dir / "pipe.json").string();
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    std::vector<std::string> errors;
    EXPECT_FALSE(CheckSceneFile(path, errors));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], path + ": cannot read the scene file: it is a FIFO, not a regular file");
}

TEST_F(SceneFileOnDisk, AFileLargerThanAnySceneIsRefusedUnread) {
    const std::string path = (dir / "large.json").string();
    {
        std::ofstream out(path);
        out << "{\"objects\": []}";
    }
    // Sparse: a file one byte over the limit without writing 64 MB.
    std::filesystem::resize_file(path, kMaxSceneFileBytes + 1);
    std::vector<std::string> errors;
    EXPECT_FALSE(CheckSceneFile(path, errors));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], path + ": cannot read the scene file: it is larger than the 64 MB a scene file may hold");
}

TEST_F(SceneFileOnDisk, AFileAtTheLimitIsRead) {
    const std::string path = (dir / "padded.json").string();
    {
        std::ofstream out(path);
        out << "{\"objects\": [{\"name\": \"A\"}]}";
    }
    // Trailing white space up to the limit: still a scene file.
    const auto size = std::filesystem::file_size(path);
    {
        std::ofstream out(path, std::ios::app);
        out << std::string(kMaxSceneFileBytes - size, ' ');
    }
    std::vector<std::string> errors;
    EXPECT_NE(ParseSceneFile(path, errors), nullptr) << ::testing::PrintToString(errors);
}

}  // namespace
