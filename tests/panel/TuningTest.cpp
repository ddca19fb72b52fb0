// The tuning panel's data side: the field list read from the registry, live
// edits checked as the scene loader checks a file, and edits written back
// into a scene file.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "app/Autopilot.h"
#include "app/GameSetup.h"
#include "panel/SceneSave.h"
#include "panel/TuningFields.h"
#include "platform/Engine.h"
#include "platform/SceneObject.h"
#include "platform/Render.h"
#include "runner/CameraFollow.h"
#include "tower/Box.h"
#include "tower/TowerController.h"

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

namespace {

// Checks the path of a tuning value from the list to the live scene and into a saved scene file.
// The Tuning fixture starts a game on the shipped scene and lists its fields; tests find one by
// object path, class and field name, then pass it to ApplyTuning for the running behaviour or to
// SaveTuning for a copy of the file. Saved copies are compared with the shipped file as JSON
// leaves or as bytes, and two are played in a second game, which is created only after the first
// is gone. Files are written under a TempDir, which removes its directory when destroyed.
class TempDir {
public:
    TempDir() {
        std::string pattern = (fs::temp_directory_path() / "swaystack-panel-XXXXXX").string();
        path = mkdtemp(pattern.data());
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    fs::path path;
};

// Binary mode keeps line ends as they are, which the byte-for-byte comparison of scene files
// relies on. A file that can't be opened gives an empty string.
std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Each test gets its own game, so an edit made to live values in one doesn't reach the next.
class Tuning : public ::testing::Test {
protected:
    void SetUp() override {
        GameOptions g;
        g.dataDirectory = (dir.path / "data").string();
        g.seed = 3;
        std::vector<std::string> errors;
        game = CreateGame(g, errors);
        ASSERT_TRUE(game) << (errors.empty() ? "" : errors.front());
        // One frame is played before the list is taken, so the fields are read from a scene that
        // is already running.
        game->engine->Frame(1.0f / 60);
        fields = ListTuningFields(game->engine->scene);
    }

    // The pointer leads into the fields vector and is good only until that vector is cleared or
    // refilled. Null means no field has exactly this path, class and name.
    const TuningField* FieldAt(const std::string& path, const std::string& cls, const std::string& name) {
        for (const TuningField& f : fields)
            if (f.key == TuningKey{path, cls, name}) return &f;
        return nullptr;
    }

    // Needs a live TowerRoot with a TowerController, since both are dereferenced unchecked. The
    // lookup is made afresh on each call.
    TowerController& Tower() {
        SceneObject* o = game->engine->scene.FindByName("TowerRoot");
        return *o->Get<TowerController>();
    }

    // Members are destroyed in reverse order: the fields, then the game, then the directory.
    // Declared after the game, dir would be removed while the game still existed.
    TempDir dir;
    std::unique_ptr<Game> game;
    std::vector<TuningField> fields;
};

TEST_F(Tuning, TheListHoldsEveryRegisteredFieldOfTheTunedBehaviours) {
    // Names are gathered by class, whatever object they sit on, so a class found on several
    // objects has its fields merged into one set.
    std::map<std::string, std::set<std::string>> listed;
    for (const TuningField& f : fields) listed[f.key.className].insert(f.key.field);
    for (const char* cls : kTunedBehaviours) {
        const ClassInfo* info = Registry::Instance().Find(cls);
        ASSERT_NE(info, nullptr) << cls;
        ASSERT_TRUE(listed.count(cls)) << cls << " is not listed: the scene has one";
        for (const FieldInfo& f : info->fields) {
            // A record list is expected through the fields of its first record, such as
            // OurFrameReferences[0].CurrentHeight, and not under its own name. The scene must
            // therefore hold at least one record for each such list.
            if (f.kind == FieldKind::RecordList) {
                for (const FieldInfo& r : f.record->fields)
                    EXPECT_TRUE(listed[cls].count(f.name + "[0]." + r.name)) << cls << "." << f.name << "[0]." << r.name;
            } else {
                EXPECT_TRUE(listed[cls].count(f.name)) << cls << "." << f.name;
            }
        }
    }
    // Where the shipped scene keeps them, and what kind they are.
    const TuningField* stiffness = FieldAt("/Player/TowerRoot", "TowerController", "stiffness");
    ASSERT_NE(stiffness, nullptr);
    EXPECT_EQ(stiffness->info->kind, FieldKind::Float);
    EXPECT_TRUE(stiffness->Editable());
    const TuningField* height = FieldAt("/Main Camera", "CameraFollow", "OurFrameReferences[2].CurrentHeight");
    ASSERT_NE(height, nullptr);
    EXPECT_TRUE(height->Editable());
    const TuningField* character = FieldAt("/Player/TowerRoot", "TowerController", "character");
    ASSERT_NE(character, nullptr);
    EXPECT_FALSE(character->Editable()) << "a reference is shown, not edited";
    ASSERT_NE(FieldAt("/Player", "PlayerController", "SensivityFactor"), nullptr);
    ASSERT_NE(FieldAt("/InGameCanvas/Fever/FeverText", "FeverController", "StifnessFever"), nullptr);
}

TEST_F(Tuning, AnAcceptedEditChangesTheLiveBehaviour) {
    const TuningField* f = FieldAt("/Player/TowerRoot", "TowerController", "stiffness");
    ASSERT_NE(f, nullptr);
    std::string problem;
    ASSERT_TRUE(ApplyTuning(*f, Json(0.25), problem)) << problem;
    EXPECT_FLOAT_EQ(Tower().stiffness, 0.25f);
    // 0.25 is exact in binary, so the float and the JSON number can be compared for equality.
    EXPECT_EQ(f->Value(), Json(0.25)) << "read back in its shortest form";

    const TuningField* key = FieldAt("/Main Camera", "CameraFollow", "OurFrameReferences[1].CamPosForThisFrame");
    ASSERT_NE(key, nullptr);
    ASSERT_TRUE(ApplyTuning(*key, Json::parse("[0, 10.5, -13]"), problem)) << problem;
    SceneObject* camera = game->engine->scene.FindByName("Main Camera");
    // Read from the behaviour itself and not through the field list, which shows that the edit
    // reached the second record of the running camera.
    EXPECT_FLOAT_EQ(camera->Get<CameraFollow>()->OurFrameReferences[1].CamPosForThisFrame.y, 10.5f);
}

// One edit that must fail. The path, class and field make up the key, the value is parsed as JSON
// (so text needs its own quotes), and the reason need only occur somewhere in the message.
struct Refusal {
    const char* name;
    const char* path;
    const char* cls;
    const char* field;
    const char* value;  // JSON
    const char* reason;  // part of the message
};
// Printed by name, so a case's listing says which it is.
void PrintTo(const Refusal& c, std::ostream* os) { *os << c.name; }

// Inherits the whole fixture, so each refusal is tried on a newly created game.
class TuningRefusals : public Tuning, public ::testing::WithParamInterface<Refusal> {};

TEST_P(TuningRefusals, AValueTheLoaderWouldRefuseIsNotApplied) {
    const Refusal& r = GetParam();
    const TuningField* f = FieldAt(r.path, r.cls, r.field);
    ASSERT_NE(f, nullptr);
    // Taken before the attempt, so the last check can tell a refused edit from one that was
    // applied and then reported.
    const Json before = f->Value();
    std::string problem;
    EXPECT_FALSE(ApplyTuning(*f, Json::parse(r.value), problem));
    EXPECT_NE(problem.find(r.reason), std::string::npos) << problem;
    EXPECT_EQ(f->Value(), before) << "the live value is left as it was";
}

// The cases cover numbers of the right type that are out of bounds for their field, values of the
// wrong shape, and a reference, which can't be edited. 1e39 is a valid JSON number but lies above
// the largest float, about 3.4e38; [0, 1] has two of the three components.
const Refusal kRefusals[] = {
    {"BreakDistanceOfZero", "/Player/TowerRoot", "TowerController", "BreakDistanceZ", "0", "BreakDistanceZ"},
    {"SensitivityOfZero", "/Player", "PlayerController", "SensivityFactor", "0", "SensivityFactor"},
    {"TooFewCameraKeysHeight", "/Main Camera", "CameraFollow", "OurFrameReferences[1].CurrentHeight", "0",
     "CurrentHeight"},
    {"TextForANumber", "/Player/TowerRoot", "TowerController", "stiffness", "\"stiff\"", "a number"},
    {"BeyondAFloat", "/Player/TowerRoot", "TowerController", "wobble", "1e39", "wobble"},
    {"ShortVector", "/Player/TowerRoot", "TowerController", "towerOffset", "[0, 1]", "[x, y, z]"},
    {"AReference", "/Player/TowerRoot", "TowerController", "character", "\"/Player\"", "reference"},
};

// The case's name becomes part of the test's name, so it must be unique and made of letters and
// digits, without spaces.
INSTANTIATE_TEST_SUITE_P(Cases, TuningRefusals, ::testing::ValuesIn(kRefusals),
                         [](const ::testing::TestParamInfo<Refusal>& i) { return std::string(i.param.name); });

// Every leaf of a JSON document by its pointer.
void Flatten(const Json& j, const std::string& at, std::map<std::string, Json>& out) {
    // Empty objects and arrays fall through to the last branch and count as leaves. Without that,
    // one that was added or dropped would leave no trace in the comparison.
    if (j.is_object() && !j.empty()) {
        for (auto it = j.begin(); it != j.end(); ++it) Flatten(it.value(), at + "/" + it.key(), out);
    } else if (j.is_array() && !j.empty()) {
        // The index becomes a step of the pointer, as in
        // /fields/OurFrameReferences/1/CurrentHeight.
        for (size_t i = 0; i < j.size(); ++i) Flatten(j[i], at + "/" + std::to_string(i), out);
    } else {
        out[at] = j;
    }
}

// Returns the pointers of leaves that were changed, removed or added. Key order doesn't count
// here, because both documents are compared through maps sorted by pointer.
std::set<std::string> Differences(const Json& a, const Json& b) {
    std::map<std::string, Json> fa, fb;
    Flatten(a, "", fa);
    Flatten(b, "", fb);
    std::set<std::string> d;
    // count comes first because fb[k] would insert a missing key, and the second loop walks fb.
    for (const auto& [k, v] : fa)
        if (!fb.count(k) || fb[k] != v) d.insert(k);
    for (const auto& [k, v] : fb)
        if (!fa.count(k)) d.insert(k);
    return d;
}

bool EndsWith(const std::string& s, const std::string& tail) {
    // The length test must come first: with a tail longer than s, the unsigned subtraction would
    // wrap round.
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

TEST_F(Tuning, ASavedCopyDiffersExactlyInTheEditedFieldsAndLoadsWithThem) {
    const fs::path copy = dir.path / "Tuned.json";
    const std::vector<TuningEdit> edits = {
        {{"/Player/TowerRoot", "TowerController", "stiffness"}, Json(0.65)},
        {{"/Main Camera", "CameraFollow", "OurFrameReferences[1].CurrentHeight"}, Json(7)},
        // Its own value again: not a change.
        {{"/Player/TowerRoot", "TowerController", "wobble"}, FieldAt("/Player/TowerRoot", "TowerController", "wobble")->Value()},
    };
    const SaveReport report = SaveTuning(DefaultScenePath(), copy.string(), edits);
    ASSERT_TRUE(report.ok) << (report.errors.empty() ? "" : report.errors.front());

    const Json before = Json::parse(ReadFile(DefaultScenePath()));
    const Json after = Json::parse(ReadFile(copy));
    const std::set<std::string> changed = Differences(before, after);
    // Three edits went in, but wobble was given the value it already had, so two leaves differ.
    ASSERT_EQ(changed.size(), 2u);
    int stiffness = 0, height = 0;
    for (const std::string& p : changed) {
        // Only the end of each pointer is matched, so the test doesn't depend on where the objects
        // stand in the file. Each sum must come to exactly 1, which rules out one field changed in
        // two places.
        stiffness += EndsWith(p, "/fields/stiffness");
        height += EndsWith(p, "/fields/OurFrameReferences/1/CurrentHeight");
    }
    EXPECT_EQ(stiffness, 1);
    EXPECT_EQ(height, 1);
    ASSERT_EQ(report.changes.size(), 2u);
    // Changes are listed in the order of the edits, with the file's old value before the new one.
    EXPECT_EQ(report.changes[0], "/Player/TowerRoot TowerController.stiffness: 0.5 -> 0.65");
    EXPECT_EQ(report.changes[1], "/Main Camera CameraFollow.OurFrameReferences[1].CurrentHeight: 45 -> 7");

    // The copy plays with the new values.
    fields.clear();
    game.reset();  // one engine at a time
    GameOptions g;
    // A data directory of its own keeps anything the first game stored out of this one.
    g.dataDirectory = (dir.path / "data2").string();
    g.scenePath = copy.string();
    g.seed = 3;
    std::vector<std::string> errors;
    auto tuned = CreateGame(g, errors);
    ASSERT_TRUE(tuned) << (errors.empty() ? "" : errors.front());
    tuned->engine->Frame(1.0f / 60);
    EXPECT_FLOAT_EQ(tuned->engine->scene.FindByName("TowerRoot")->Get<TowerController>()->stiffness, 0.65f);
    EXPECT_FLOAT_EQ(
        tuned->engine->scene.FindByName("Main Camera")->Get<CameraFollow>()->OurFrameReferences[1].CurrentHeight, 7);
}

TEST_F(Tuning, ASavedEditChangesTheTowerWhenTheCopyIsPlayed) {
    // Both ends of the tower's stability colours green: every box it carries is green.
    const fs::path copy = dir.path / "Green.json";
    const Json green = Json::parse("[0, 1, 0, 1]");
    const SaveReport report =
        SaveTuning(DefaultScenePath(), copy.string(),
                   {{{"/Player/TowerRoot", "TowerController", "StableColor"}, green},
                    {{"/Player/TowerRoot", "TowerController", "InstableColor"}, green}});
    ASSERT_TRUE(report.ok) << (report.errors.empty() ? "" : report.errors.front());
    fields.clear();
    game.reset();

    GameOptions g;
    g.dataDirectory = (dir.path / "green").string();
    g.scenePath = copy.string();
    g.seed = 3;
    std::vector<std::string> errors;
    auto tuned = CreateGame(g, errors);
    ASSERT_TRUE(tuned) << (errors.empty() ? "" : errors.front());
    Engine& e = *tuned->engine;
    Autopilot pilot;
    TowerController* tower = nullptr;
    int running = 0;  // frames since the run started
    // The limit is 1800 frames, 30 s of game time; the loop ends sooner once 120 frames, or 2 s,
    // have counted. These need not follow one another, since the count is never set back.
    for (int i = 0; i < 60 * 30 && running < 120; ++i) {
        // The pilot acts before the frame, so that the frame plays with its input.
        pilot.BeforeFrame(e);
        e.Frame(1.0f / 60);
        // Fetched again after each frame, so the pointer used below the loop comes from the last
        // frame played.
        tower = e.scene.FindByName("TowerRoot")->Get<TowerController>();
        if (pilot.Started() && tower->NumberOfBox() >= 2) ++running;
    }
    // Reaching 120 also means the last frame counted, so the tower holds at least two boxes and
    // the colour loop can't pass on an empty tower.
    ASSERT_EQ(running, 120) << "the run did not get going";
    for (int i = 0; i < tower->NumberOfBox(); ++i) {
        const Material* m = tower->boxes[i]->Mat();
        ASSERT_NE(m, nullptr) << "box " << i;
        EXPECT_EQ(m->color, Color(0, 1, 0, 1)) << "box " << i;
    }
}

TEST_F(Tuning, SavingUntouchedValuesRewritesTheFileByteForByte) {
    // The tower's numbers as they run, which are the file's numbers: saving
    // them changes nothing, down to the layout, key order and number forms.
    std::vector<TuningEdit> edits;
    // Value must give a float back in its short form for this to hold: 0.1 as a float widens to
    // about 0.10000000149, which would be written as a change.
    for (const TuningField& f : fields)
        if (f.key.className == "TowerController" && f.info->kind == FieldKind::Float)
            edits.push_back({f.key, f.Value()});
    const fs::path copy = dir.path / "Same.json";
    const SaveReport report = SaveTuning(DefaultScenePath(), copy.string(), edits);
    ASSERT_TRUE(report.ok) << (report.errors.empty() ? "" : report.errors.front());
    // gtest evaluates the streamed message only on failure, so front is not called on an empty
    // list.
    EXPECT_TRUE(report.changes.empty()) << report.changes.front();
    EXPECT_EQ(ReadFile(copy), ReadFile(DefaultScenePath()));
}

TEST_F(Tuning, ASaveThatWouldNotLoadWritesNothing) {
    struct Case {
        const char* name;
        TuningEdit edit;
        const char* reason;
    };
    // Each case fails for a different reason: a value the field doesn't accept, an object path
    // that matches nothing, a record index past the end of the list, and text for a number.
    const Case cases[] = {
        {"validator", {{"/Player/TowerRoot", "TowerController", "BreakDistanceZ"}, Json(0)}, "BreakDistanceZ"},
        {"no such object", {{"/Nobody", "TowerController", "stiffness"}, Json(1)}, "/Nobody"},
        {"no such record", {{"/Main Camera", "CameraFollow", "OurFrameReferences[40].CurrentHeight"}, Json(1)},
         "record 40"},
        {"wrong type", {{"/Player/TowerRoot", "TowerController", "stiffness"}, Json("soft")}, "stiffness"},
    };
    for (const Case& c : cases) {
        // A separate file for each case, so nothing left by one can affect the existence checks of
        // the next.
        const fs::path copy = dir.path / (std::string(c.name) + ".json");
        const SaveReport report = SaveTuning(DefaultScenePath(), copy.string(), {c.edit});
        EXPECT_FALSE(report.ok) << c.name;
        ASSERT_FALSE(report.errors.empty()) << c.name;
        EXPECT_NE(report.errors.front().find(c.reason), std::string::npos) << c.name << ": " << report.errors.front();
        EXPECT_FALSE(fs::exists(copy)) << c.name;
        // The neighbouring .saving file must be absent too, so a refused save leaves neither a
        // copy nor a partial one.
        EXPECT_FALSE(fs::exists(copy.string() + ".saving")) << c.name;
    }
}

}  // namespace
