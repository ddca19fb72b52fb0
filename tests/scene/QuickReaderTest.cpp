// Scene text is read by a quick reader when it can and by the JSON library
// otherwise: both must make the same scene data and the same messages, word
// for word, whatever the text.
#include <gtest/gtest.h>

#include <ostream>

#include "Probes.h"
#include "scene/SceneReadBothWays.h"

namespace {

using namespace scene_read;

struct Case {
    const char* name;
    std::string text;
};
// gtest finds this overload by argument-dependent lookup, so a failing case is shown by its name
// instead of a dump of the struct's bytes. The table below has no name generator, so its tests are
// numbered and this is where the name appears.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// The field text is spliced in raw, between the opening of one object with one Probe component and
// the brackets that close it. Malformed input such as {"Count": 012} therefore reaches the parser
// exactly as written.
std::string ProbeFields(const std::string& fields) {
    return R"({"objects": [{"name": "A", "components": [{"type": "Probe", "fields": )" + fields + "}]}]}";
}

class QuickReader : public ::testing::TestWithParam<Case> {};

// A case carries no expected result: the library's reading of the same text is the expectation.
// Text that fails to parse is as good a case as text that loads.
TEST_P(QuickReader, ReadsAsTheLibraryDoes) { ExpectSameBothWays(GetParam().text); }

INSTANTIATE_TEST_SUITE_P(
    Table, QuickReader,
    ::testing::Values(
        Case{"Numbers", ProbeFields(R"({"Count": -12, "Speed": 1.5e-3, "Offset": [-0.0, 2E+2, 7], "Flag": true})")},
        Case{"IntegerIntoFloat", ProbeFields(R"({"Speed": 3, "Count": 0})")},
        Case{"LongDecimals", ProbeFields(R"({"Speed": 0.1000000000000000055511151231257827, "Offset": [1e-45, 3.4028234e38, -1e-40]})")},
        Case{"Escapes", ProbeFields(R"({"Label": "a\"b\\c\/d\n\te\r\b\f"})")},
        Case{"UnicodeEscape", ProbeFields(R"({"Label": "caf\u00e9 \ud83d\ude00"})")},
        Case{"Utf8Text", ProbeFields("{\"Label\": \"caf\xc3\xa9\"}")},
        Case{"BadUtf8", ProbeFields("{\"Label\": \"caf\xc3\"}")},
        Case{"ByteOrderMark", "\xEF\xBB\xBF" + ProbeFields(R"({"Count": 1})")},
        Case{"BeyondSixtyFourBits", ProbeFields(R"({"Count": 123456789012345678901234})")},
        Case{"NineteenDigits", ProbeFields(R"({"Count": 1234567890123456789, "Speed": -9223372036854775808})")},
        Case{"NumberTooLarge", ProbeFields(R"({"Speed": 1e999})")},
        Case{"NumberTooSmall", ProbeFields(R"({"Speed": 1e-400, "Offset": [2.2250738585072011e-308, 4.9e-324, 1e-330]})")},
        Case{"HalfwayDecimals", ProbeFields(R"({"Speed": 9007199254740993, "Offset": [0.30000000000000004, 1.00000005960464477539062, 123456.7890123e-3]})")},
        Case{"LeadingZero", ProbeFields(R"({"Count": 012})")},
        Case{"BareDot", ProbeFields(R"({"Speed": 1.})")},
        Case{"DuplicateKey", R"({"objects": [{"name": "A", "name": "B"}]})"},
        Case{"DuplicateKeyThenSyntaxError", R"({"objects": [{"name": "A", "name": "B"}], "x": [1,]})"},
        Case{"TrailingComma", "{\n  \"objects\": [\n    {\"name\": \"A\",}\n  ]\n}"},
        Case{"TextAfterTheObject", R"({"objects": []} {})"},
        Case{"ControlCharacterInString", ProbeFields("{\"Label\": \"a\tb\"}")},
        Case{"Empty", ""},
        Case{"OnlySpace", " \n\t\r "},
        Case{"TopLevelList", "[]"},
        Case{"TopLevelNumber", "5"},
        Case{"BadLiteral", ProbeFields(R"({"Flag": tru})")},
        Case{"NullField", ProbeFields(R"({"Label": null})")},
        Case{"TooDeep", ProbeFields(R"({"Label": )" + std::string(300, '[') + std::string(300, ']') + "}")},
        Case{"UnclosedString", ProbeFields(R"({"Label": "abc)")},
        Case{"ManyKeys", [] {
                 // Every pass leaves a trailing ", ", so the last key can be appended directly.
                 // The result has K0 to K39 and then K3 once more, a duplicate that turns up only
                 // after forty different keys.
                 std::string fields = "{";
                 for (int i = 0; i < 40; ++i) fields += "\"K" + std::to_string(i) + "\": " + std::to_string(i) + ", ";
                 return ProbeFields(fields + "\"K3\": 1}");
             }()}));

// The table compares the two ways with each other, so it would still pass if both reported the
// duplicate twice. This test counts the messages themselves.
TEST(QuickReader, ADuplicateBeforeASyntaxErrorIsReportedOnce) {
    const Read r = ReadWith(R"({"objects": [{"name": "A", "name": "B"}], "x": [1,]})", false);
    size_t duplicates = 0;
    // The comparison adds 0 or 1, so each message counts once however often it holds the phrase.
    for (const std::string& e : r.errors) duplicates += e.find("duplicate key") != std::string::npos;
    EXPECT_EQ(duplicates, 1u) << ::testing::PrintToString(r.errors);
}

}  // namespace
