/*
 * Carries tuning edits into a scene file's JSON in memory, then replaces the target only if the
 * whole set worked. SaveTuning parses the source, and for each edit FindObject, FindComponent and
 * FieldSlot walk from object path to component to field. Problems are gathered over all edits, so
 * one report names every edit that found no place, and a single one stops the save. The new text
 * then goes through the loader and a temporary file before the rename. Ordered JSON keeps the
 * file's keys in their order.
 */
#include "panel/SceneSave.h"

#include <charconv>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/SceneLoader.h"

using Json = nlohmann::ordered_json;
namespace fs = std::filesystem;

namespace {

// The object at an absolute path of names among the file's objects (not its
// templates: a template's values belong to every copy).
Json* FindObject(Json& root, const std::string& path) {
    Json* list = root.contains("objects") ? &root["objects"] : nullptr;
    Json* found = nullptr;
    // Starts at 1 to skip the leading slash. In "/Player/TowerRoot" the first slash found is at 7,
    // giving "Player"; the search goes on at 8 among its children and ends at 17, the path's
    // length, with "TowerRoot".
    size_t at = 1;
    while (list && list->is_array() && at <= path.size()) {
        size_t next = path.find('/', at);
        if (next == std::string::npos) next = path.size();
        const std::string name = path.substr(at, next - at);
        found = nullptr;
        for (Json& o : *list)
            if (o.is_object() && o.value("name", std::string()) == name) {
                found = &o;
                // Among siblings with the same name the first in the file is taken.
                break;
            }
        if (!found || next == path.size()) return found;
        list = found->contains("children") ? &(*found)["children"] : nullptr;
        at = next + 1;
    }
    return nullptr;
}

Json* FindComponent(Json& object, const std::string& type) {
    if (!object.contains("components") || !object["components"].is_array()) return nullptr;
    for (Json& c : object["components"])
        if (c.is_object() && c.value("type", std::string()) == type) return &c;
    return nullptr;
}

// The place of a field inside a component's "fields": "name" or "list[i].name".
Json* FieldSlot(Json& fields, const std::string& field, std::string& error) {
    const size_t open = field.find('[');
    // Indexing adds a null entry when the file leaves the field at its default; SaveTuning fills
    // it in.
    if (open == std::string::npos) return &fields[field];
    const size_t close = field.find("].", open);
    if (close == std::string::npos) {
        error = "\"" + field + "\" is not a field name";
        return nullptr;
    }
    const std::string list = field.substr(0, open);
    size_t index = 0;
    // For "OurFrameReferences[1].CurrentHeight" the brackets are at 18 and 20, so the digits
    // between give index 1 and the name starts at 22. The number has to end exactly at the
    // bracket, which refuses "[1x]" and "[]".
    const auto [end, ec] = std::from_chars(field.data() + open + 1, field.data() + close, index);
    if (ec != std::errc() || end != field.data() + close) {
        error = "\"" + field + "\" is not a field name";
        return nullptr;
    }
    // A missing record is an error and is not created, since its other fields would have no values
    // from the file.
    if (!fields.contains(list) || !fields[list].is_array() || index >= fields[list].size()) {
        error = "the file has no record " + std::to_string(index) + " in \"" + list + "\"";
        return nullptr;
    }
    Json& record = fields[list][index];
    if (!record.is_object()) {
        error = "record " + std::to_string(index) + " of \"" + list + "\" is not an object";
        return nullptr;
    }
    return &record[field.substr(close + 2)];
}

// The indent the file is written with (the spaces before its second line).
int IndentOf(const std::string& text) {
    const size_t line = text.find('\n');
    // With -1 the JSON library writes everything on one line, which suits a source that has only
    // one.
    if (line == std::string::npos) return -1;
    const size_t first = text.find_first_not_of(' ', line + 1);
    // For "{", a newline and two spaces, line is 1 and first is 4, so the indent is 4 - 1 - 1 = 2.
    return first == std::string::npos ? -1 : static_cast<int>(first - line - 1);
}

}  // namespace

SaveReport SaveTuning(const std::string& from, const std::string& to, const std::vector<TuningEdit>& edits) {
    SaveReport report;
    std::ifstream in(from, std::ios::binary);
    if (!in) {
        report.errors.push_back(from + ": cannot be read");
        return report;
    }
    std::stringstream buffer;
    buffer << in.rdbuf();
    const std::string text = buffer.str();
    // The last argument turns exceptions off; bad JSON comes back as a discarded value.
    Json root = Json::parse(text, nullptr, false);
    if (root.is_discarded() || !root.is_object()) {
        report.errors.push_back(from + ": is not a JSON scene file");
        return report;
    }

    for (const TuningEdit& e : edits) {
        const std::string what = e.key.Text();
        Json* object = FindObject(root, e.key.objectPath);
        Json* component = object ? FindComponent(*object, e.key.className) : nullptr;
        if (!component) {
            report.errors.push_back(what + ": the file has no " + e.key.className + " on an object at " +
                                    e.key.objectPath);
            continue;
        }
        // Creates "fields" as null when the component has none, and the next line makes it an
        // object that can take names.
        Json& fields = (*component)["fields"];
        if (fields.is_null()) fields = Json::object();
        std::string error;
        Json* slot = FieldSlot(fields, e.key.field, error);
        if (!slot) {
            report.errors.push_back(what + ": " + error);
            continue;
        }
        // Numbers compare by value, so 1 in the file and an edit of 1.0 count as equal.
        if (*slot == e.value) continue;
        // Taken before the assignment, which overwrites the old value the report needs.
        const std::string old = slot->is_null() ? std::string("(default)") : slot->dump();
        *slot = e.value;
        report.changes.push_back(what + ": " + old + " -> " + e.value.dump());
    }
    if (!report.errors.empty()) return report;

    std::string out = root.dump(IndentOf(text));
    // The JSON writer adds no final newline, so the source's own is put back.
    if (!text.empty() && text.back() == '\n') out += '\n';
    std::vector<std::string> problems;
    if (auto data = ParseSceneText(out, to, problems))
        ValidateSceneData(*data, problems);
    else if (problems.empty())
        problems.push_back(to + ": the result does not load");
    if (!problems.empty()) {
        report.errors = problems;
        return report;
    }

    // Placed beside the target so that the rename stays within one directory; until then the old
    // file is whole.
    const std::string temporary = to + ".saving";
    {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        file << out;
        // Flushing before the check brings out errors, such as a full disk, that buffering would
        // hide. The block's end closes the file before the rename.
        file.flush();
        if (!file) {
            report.errors.push_back(temporary + ": cannot be written");
            std::error_code ignored;
            fs::remove(temporary, ignored);
            return report;
        }
    }
    std::error_code ec;
    fs::rename(temporary, to, ec);
    if (ec) {
        report.errors.push_back(to + ": cannot be replaced (" + ec.message() + ")");
        // Reuses ec, so the message above has to be built first.
        fs::remove(temporary, ec);
        return report;
    }
    report.ok = true;
    return report;
}
