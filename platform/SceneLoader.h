// Scene files: reads a JSON scene (see docs/scene-format.md), checks all of it,
// and builds it into the engine's scene.
//
// Nothing is built unless the whole file is sound: the file is parsed and
// checked (syntax, classes, fields, value types, templates, materials, layers,
// references), then built into a scratch scene where every behaviour's
// registered validators run, and only then built into the engine. Every fault
// found is reported, one line each:
//   <file>:<line>:<col>: <reason>        for JSON syntax errors
//   <file>: <json path>: <reason>        for everything else
//   <file>: <object path> (<Class>): <problem>   for validator problems
//
// Built objects are dormant: their creation handlers run when the engine next
// starts a frame (or at Scene::AwakenPending), after the whole scene exists.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

// What a scene file may hold. Each is far above what a level needs; past them
// a file is refused with a message saying which was exceeded, before anything
// large is built (deep nesting would exhaust the stack, templates placing each
// other the memory).
inline constexpr std::size_t kMaxJsonDepth = 256;        // lists and objects inside one another
inline constexpr std::size_t kMaxObjectDepth = 100;      // object levels once templates are placed
inline constexpr std::size_t kMaxTemplateChain = 16;     // templates placed inside templates
inline constexpr std::size_t kMaxSceneObjects = 100000;  // objects once templates are placed, templates included
// Bytes in a scene file: 100000 objects of a few hundred bytes each, with room
// to spare. A longer file (or /dev/zero) is refused before it fills the memory.
inline constexpr std::size_t kMaxSceneFileBytes = std::size_t{64} << 20;

class Engine;
struct SceneData;

// Parses and checks a scene file; null (and errors) when anything is wrong.
// Validators are not run here; they need built behaviours.
std::shared_ptr<const SceneData> ParseSceneFile(const std::string& path, std::vector<std::string>& errors);
// The same for text in memory; fileLabel names it in messages.
std::shared_ptr<const SceneData> ParseSceneText(const std::string& text, const std::string& fileLabel,
                                                std::vector<std::string>& errors);

// Builds checked scene data into a scratch scene and runs every validator;
// touches no engine.
bool ValidateSceneData(const SceneData& data, std::vector<std::string>& errors);

// The same for a whole scene, one to be played: also runs the scene
// requirements the game registers (REGISTER_SCENE_REQUIREMENT), so a scene
// without, say, a main camera is refused here rather than idling when played.
// The file functions below all treat their file as a whole scene.
bool ValidateWholeScene(const SceneData& data, std::vector<std::string>& errors);

// Builds checked scene data into the engine (its layer matrix, templates and
// objects). Runs ValidateSceneData first and builds nothing on any error.
bool BuildSceneData(Engine& engine, const SceneData& data, std::vector<std::string>& errors);

// Parse + build, alongside whatever the engine's scene already holds. Nothing
// is created in the engine if any error is found.
bool LoadSceneFile(Engine& engine, const std::string& path, std::vector<std::string>& errors);

// Parses and checks the file now and registers a builder under sceneName, so
// that Engine::LoadScene(sceneName) rebuilds the scene from the data read here
// (the file is not read again). Registers nothing on any error.
bool RegisterSceneFile(Engine& engine, const std::string& sceneName, const std::string& path,
                       std::vector<std::string>& errors);

// Registers data that ValidateSceneData accepted under sceneName: the same as
// RegisterSceneFile for a file already read and checked.
void RegisterSceneData(Engine& engine, const std::string& sceneName, std::shared_ptr<const SceneData> data);

// Checks a file without an engine: parse, check, scratch build, validators.
bool CheckSceneFile(const std::string& path, std::vector<std::string>& errors);
// The same, keeping the checked data (null on any error) for RegisterSceneData.
std::shared_ptr<const SceneData> CheckedSceneFile(const std::string& path, std::vector<std::string>& errors);
