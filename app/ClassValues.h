// The game's class-wide values (one copy for the whole program run, kept
// across scene reloads) that change how a run goes: the run flags and scores
// of Global, the interstitial counter of EndLevelResult and the daily track
// in play (daily/DailyTrack.h). A replay writes
// them down at its start and puts them back before playing, so a run made
// after others in the same process (tests, tools) plays back the same.
// The tower's per-step tuning snapshot (Box) is rewritten every step and is
// not among them.
#pragma once

#include <map>
#include <string>

// Name -> value as exact text ("Global.CurrentScore" -> "12.5").
std::map<std::string, std::string> CaptureClassValues();
// The values as a fresh program starts with them. A headless run starts from
// these, so it plays the same after other runs in the same process.
std::map<std::string, std::string> ProgramStartClassValues();
// Whether text is a value the named one can take; false with a message otherwise.
bool CheckClassValue(const std::string& name, const std::string& text, std::string& error);
// Sets every named value; false with a message naming an unknown name or a bad value.
bool RestoreClassValues(const std::map<std::string, std::string>& values, std::string& error);
