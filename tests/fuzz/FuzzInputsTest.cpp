// Replays the scene fuzzer's inputs in the ordinary test run: every file in
// fuzz/regressions/ (hostile scenes and the fuzzer's earlier finds) must be
// handled soundly (under the asan-clang preset, also without a sanitizer
// report), and the format document's example, one of its seeds, must stay a
// scene the game accepts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz/SceneCheck.h"

namespace {

std::filesystem::path SourceDir() {
    const char* dir = std::getenv("SWAYSTACK_SOURCE_DIR");
    const std::string file = __FILE__;
    return dir ? std::filesystem::path(dir) : std::filesystem::path(file.substr(0, file.rfind("/tests/")));
}

std::string ReadAll(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::filesystem::path> Regressions() {
    std::vector<std::filesystem::path> out;
    for (const auto& e : std::filesystem::directory_iterator(SourceDir() / "fuzz" / "regressions"))
        if (e.is_regular_file()) out.push_back(e.path());
    std::sort(out.begin(), out.end());
    return out;
}

class FuzzRegression : public ::testing::TestWithParam<std::filesystem::path> {};

TEST_P(FuzzRegression, IsHandledSoundly) {
    const std::string text = ReadAll(GetParam());
    ASSERT_FALSE(text.empty()) << GetParam();
    const auto fault = SceneCheckFault(text, "regression.json");
    EXPECT_FALSE(fault) << GetParam().filename() << ": " << *fault;
}

INSTANTIATE_TEST_SUITE_P(Files, FuzzRegression, ::testing::ValuesIn(Regressions()),
                         [](const ::testing::TestParamInfo<std::filesystem::path>& info) {
                             std::string name = info.param.stem().string();
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

TEST(FuzzSeeds, TheFormatDocumentsExampleIsAPlayableScene) {
    // The first ```json block of the document, as scripts/fuzz.sh cuts it out.
    std::istringstream doc(ReadAll(SourceDir() / "docs" / "scene-format.md"));
    std::string line, example;
    bool inside = false;
    while (std::getline(doc, line)) {
        if (!inside && line == "```json") {
            inside = true;
        } else if (inside && line == "```") {
            break;
        } else if (inside) {
            example += line + "\n";
        }
    }
    ASSERT_FALSE(example.empty()) << "no ```json block in docs/scene-format.md";
    std::vector<std::string> errors;
    EXPECT_TRUE(SceneAccepted(example, "scene-format.md", errors)) << ::testing::PrintToString(errors);
}

}  // namespace
