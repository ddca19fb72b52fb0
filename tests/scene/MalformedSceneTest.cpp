// Malformed scenes: each is refused with a message naming where and what.
#include <gtest/gtest.h>

#include <ostream>

#include "Probes.h"
#include "platform/SceneLoader.h"
#include "platform/SceneLoaderData.h"

namespace {

// Parsing and validation append to one list, so a text can yield faults from both. Validation runs
// whenever parsing hands back data, even if errors already holds messages, and the null check
// keeps a text that gave no data from being dereferenced. An empty result means the text was
// accepted. No Engine takes part, so nothing is built.
std::vector<std::string> Faults(const std::string& text) {
    std::vector<std::string> errors;
    auto data = ParseSceneText(text, "bad.json", errors);
    if (data) ValidateSceneData(*data, errors);
    return errors;
}

// A scene with one object "A" carrying one component.
std::string WithComponent(const std::string& component) {
    // The component text is pasted in unescaped and must be one complete JSON object. It always
    // lands at /objects/0/components/0, a path that the expected messages in the table rely on.
    return R"({"objects": [{"name": "A", "components": [)" + component + "]}]}";
}
// The argument is the whole braced fields object, not a list of pairs: {"Count": 1.5} becomes
// {"type": "Probe", "fields": {"Count": 1.5}} inside object "A".
std::string ProbeWith(const std::string& fields) {
    return WithComponent(R"({"type": "Probe", "fields": )" + fields + "}");
}

// One row of the table. The name becomes the last part of the gtest test name, so it must be
// unique within the suite and hold only letters, digits and underscores.
struct Case {
    const char* name;
    std::string text;
    std::string fragment;  // the message must hold this
};
// Printed by name, so a test's listing says which case it is.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class MalformedScene : public ::testing::TestWithParam<Case> {};

// Two things are checked: every message starts with the source name handed to the parser, and at
// least one holds the wanted fragment. Further messages are allowed, which lets one text with
// several faults serve several cases.
TEST_P(MalformedScene, IsRefusedWithItsReason) {
    const Case& c = GetParam();
    std::vector<std::string> errors = Faults(c.text);
    // Stops here on an empty list, since the loop below would then check nothing and the later
    // failure would not show the text that was let through.
    ASSERT_FALSE(errors.empty()) << "accepted: " << c.text;
    bool found = false;
    for (const std::string& e : errors) {
        // With a start position of 0, rfind can match only at the very beginning, so this is a
        // prefix test: 0 when the message starts with "bad.json", npos otherwise.
        EXPECT_EQ(e.rfind("bad.json", 0), 0u) << e;
        found = found || e.find(c.fragment) != std::string::npos;
    }
    EXPECT_TRUE(found) << "wanted \"" << c.fragment << "\" in " << ::testing::PrintToString(errors);
}

// "Twin" is a relative path, looked up from A, the root of the tree it is written in. Both
// children of A match, so the reference is ambiguous and must be refused rather than settled by
// order.
const std::string kTwins =
    R"({"objects": [{"name": "A", "components": [{"type": "Probe", "fields": {"Target": "Twin"}}],
                     "children": [{"name": "Twin"}, {"name": "Twin"}]}]})";
// Shared by three cases, each picking out its own message. "/A" names an object that lacks the
// TextLabel the field needs, "/L#Probe" asks L for a class it does not carry, and "/A#Probe" finds
// a component whose class does not fit the field. The part after '#' names the component class.
const std::string kLabelled =
    R"({"objects": [{"name": "L", "components": [{"type": "TextLabel"}]},
                    {"name": "A", "components": [{"type": "Probe", "fields": {"Text": "/A"}}]},
                    {"name": "B", "components": [{"type": "Probe", "fields": {"Text": "/L#Probe"}}]},
                    {"name": "C", "components": [{"type": "Probe", "fields": {"Text": "/A#Probe"}}]}]})";

// Fragments that start with "bad.json" pin the message from its beginning; the others match
// anywhere in it. Syntax faults are placed by line and column, the rest by a path into the JSON
// such as /objects/0/components/0. Misspelt keys like "positon", "Sped" and "Hieght" are the
// faults under test, so correcting them would defeat their cases. Values sit just outside a rule:
// 3000000000 is above 2147483647, the largest 32-bit int, and the quaternion with only w = 2 has
// length 2, not 1.
INSTANTIATE_TEST_SUITE_P(
    Table, MalformedScene,
    ::testing::Values(
        Case{"SyntaxErrorHasLineAndColumn", "{\n  \"objects\": [\n    {\"name\": \"A\",}\n  ]\n}",
             "bad.json:3:"},
        Case{"TruncatedFile", R"({"objects": [)", "bad.json:1:"},
        Case{"NotAnObject", "[]", "bad.json: /: a scene file holds one object"},
        Case{"UnknownTopLevelKey", R"({"object": []})", "bad.json: /object: unknown key \"object\""},
        Case{"DuplicateKey", R"({"objects": [{"name": "A", "name": "B"}]})",
             "bad.json: /objects/0: duplicate key \"name\""},
        Case{"DuplicateKeyDeepInLists",
             R"({"objects": [{"name": "A", "position": [1, 2, 3]}, {"name": "B", "tag": "x", "tag": "y"}]})",
             "bad.json: /objects/1: duplicate key \"tag\""},
        Case{"UnknownObjectKey", R"({"objects": [{"name": "A", "positon": [0, 0, 0]}]})",
             "/objects/0/positon: unknown key \"positon\""},
        Case{"MissingName", R"({"objects": [{"tag": "X"}]})", "/objects/0: an object needs a \"name\""},
        Case{"NameThatBreaksPaths", R"({"objects": [{"name": "A/B"}]})",
             "/objects/0/name: object name \"A/B\""},
        Case{"UnknownClass", WithComponent(R"({"type": "Nope"})"),
             "bad.json: /objects/0/components/0/type: unknown class \"Nope\""},
        Case{"UnknownField", ProbeWith(R"({"Sped": 1})"),
             "/objects/0/components/0/fields/Sped: unknown field \"Sped\" of class \"Probe\""},
        Case{"PrivateFieldIsUnknown", ProbeWith(R"({"hidden": 1})"),
             "unknown field \"hidden\" of class \"Probe\""},
        Case{"UnknownEngineField", WithComponent(R"({"type": "Camera", "fields": {"fov": 60}})"),
             "unknown field \"fov\" of class \"Camera\""},
        Case{"FloatGivenText", ProbeWith(R"({"Speed": "fast"})"),
             "/fields/Speed: expected a number for field \"Speed\", got a string"},
        Case{"IntGivenFraction", ProbeWith(R"({"Count": 1.5})"), "expected an integer for field \"Count\""},
        Case{"IntOutOfRange", ProbeWith(R"({"Count": 3000000000})"), "out of range"},
        Case{"BoolGivenNumber", ProbeWith(R"({"Flag": 1})"), "expected true or false for field \"Flag\""},
        Case{"Vec3TooShort", ProbeWith(R"({"Offset": [1, 2]})"), "expected [x, y, z] for field \"Offset\""},
        Case{"ColourOutOfRange", ProbeWith(R"({"Tint": [255, 0, 0]})"), "must lie within 0..1"},
        Case{"ColourBadHex", ProbeWith(R"({"Tint": "#12345g"})"), "expected a colour"},
        Case{"QuatNotUnit", ProbeWith(R"({"Turn": {"x": 0, "y": 0, "z": 0, "w": 2}})"),
             "must have unit length"},
        Case{"CurveOutOfOrder", ProbeWith(R"({"Curve": [[1, 0, 0, 0], [0, 0, 0, 0]]})"), "increasing time"},
        Case{"TextGivenNumber", ProbeWith(R"({"Label": 3})"), "expected a text for field \"Label\""},
        Case{"UnknownRecordField", ProbeWith(R"({"Keys": [{"Hieght": 1}]})"),
             "/fields/Keys/0/Hieght: unknown field \"Hieght\" of record \"ProbeKey\""},
        Case{"ReferenceToNothing", ProbeWith(R"({"Target": "/Nobody"})"),
             "/fields/Target: reference \"/Nobody\" resolves to nothing"},
        Case{"ReferenceBelowAMissingName", ProbeWith(R"({"Target": "/A/Child/Deeper"})"),
             "no \"Child\" under \"/A\""},
        Case{"ReferenceToSeveral", kTwins, "reference \"Twin\" resolves to 2 objects"},
        Case{"ComponentReferenceWithoutFit", kLabelled,
             "reference \"/A\" resolves to nothing (\"/A\" has no TextLabel"},
        Case{"ComponentReferenceToMissingClass", kLabelled, "\"/L\" has no Probe component"},
        Case{"ComponentReferenceOfWrongClass", kLabelled,
             "reference \"/A#Probe\" is a Probe, but field \"Text\" takes a TextLabel"},
        Case{"ObjectReferenceNamingAComponent", ProbeWith(R"({"Target": "/A#Probe"})"), "names a component"},
        Case{"NullInAReferenceList", ProbeWith(R"({"Targets": [null]})"), "may not hold null"},
        Case{"ReferenceToUnknownTemplate", ProbeWith(R"({"Target": "@Ghost"})"),
             "names unknown template \"Ghost\""},
        Case{"UnknownTemplate", R"({"objects": [{"template": "Ghost"}]})",
             "/objects/0/template: unknown template \"Ghost\""},
        Case{"TemplateCycle",
             R"({"templates": [{"name": "T1", "children": [{"template": "T2"}]},
                               {"name": "T2", "children": [{"template": "T1"}]}]})",
             "places itself (T1 -> T2 -> T1)"},
        Case{"TemplateDefinedTwice", R"({"templates": [{"name": "T"}, {"name": "T"}]})",
             "template \"T\" is defined twice"},
        Case{"UnknownMaterial", WithComponent(R"({"type": "MeshRenderer", "fields": {"material": "Steel"}})"),
             "/fields/material: unknown material \"Steel\""},
        Case{"UnknownMesh", WithComponent(R"({"type": "MeshRenderer", "fields": {"mesh": "cube"}})"),
             "unknown value \"cube\" for field \"mesh\""},
        Case{"UnknownLayerName", R"({"objects": [{"name": "A", "layer": "Water"}]})",
             "unknown layer \"Water\""},
        Case{"LayerOutOfRange", R"({"objects": [{"name": "A", "layer": 40}]})",
             "layer 40 is out of range 0..31"},
        Case{"BadIgnorePair", R"({"layers": {"ignore": [[1]]}})", "/layers/ignore/0: expected a layer pair"},
        Case{"BadResolution", R"({"uiReferenceResolution": [720, 0]})",
             "/uiReferenceResolution: expected [width"},
        Case{"ValidatorProblem", WithComponent(R"({"type": "Guarded", "fields": {"Limit": -1}})"),
             "bad.json: /A (Guarded): Limit must be positive"}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// The table checks only the line of this fault; here the column counts too. Four spaces put '{' at
// column 5, the text "A" fills 14 to 16, the comma is 17 and '}' is 18, counting from one.
TEST(MalformedSceneReport, SyntaxErrorPointsAtTheOffendingCharacter) {
    // The stray comma is at column 17 of line 3; the parser trips on the '}' after it.
    std::vector<std::string> errors = Faults("{\n  \"objects\": [\n    {\"name\": \"A\",}\n  ]\n}");
    // Guards errors[0] below, and also demands that one slip in the syntax does not set off
    // further messages.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].rfind("bad.json:3:18: ", 0), 0u) << errors[0];
}

// The four faults are a text given for Speed, a Target that resolves to nothing, layer 99 outside
// 0..31 and the unknown class "Nope". They lie in two objects, so neither a bad field nor a bad
// object may end the checking.
TEST(MalformedSceneReport, EveryFaultIsReportedNotJustTheFirst) {
    std::vector<std::string> errors = Faults(R"({
      "objects": [
        {"name": "A", "components": [{"type": "Probe", "fields": {"Speed": "x", "Target": "/Nobody"}}]},
        {"name": "B", "layer": 99, "components": [{"type": "Nope"}]}
      ]})");
    // An exact count catches a fault reported twice as well as one that is missed.
    EXPECT_EQ(errors.size(), 4u) << ::testing::PrintToString(errors);
}

// T is placed twice, so checking references per copy would give two or three messages for one
// mistake. The single message must point at the template, where the text has to be corrected, not
// at either placement.
TEST(MalformedSceneReport, ABrokenReferenceInATemplateIsReportedOnceNotPerCopy) {
    std::vector<std::string> errors = Faults(R"({
      "templates": [{"name": "T", "components": [{"type": "Probe", "fields": {"Target": "Missing"}}]}],
      "objects": [{"template": "T", "name": "A"}, {"template": "T", "name": "B"}]})");
    ASSERT_EQ(errors.size(), 1u) << ::testing::PrintToString(errors);
    EXPECT_NE(errors[0].find("/templates/0/components/0/fields/Target"), std::string::npos);
}

}  // namespace
