// Small helpers shared by the level, fever and feedback behaviours for the
// labels they write. Texts are formatted into stack buffers so that a label
// updated every frame (a count-up) does not allocate: short texts fit the
// string's own storage.
#pragma once

#include <string>

#include "platform/SceneObject.h"
#include "platform/Ui.h"

// The label on an object, or null.
inline TextLabel* LabelOn(const SceneObject* o) { return o ? o->Get<TextLabel>() : nullptr; }
// The label on child i of an object, or null.
inline TextLabel* ChildLabel(const SceneObject* o, int i) { return o ? LabelOn(o->Child(i)) : nullptr; }

// A float truncated toward zero, held within the range of a 32-bit int.
int TruncToInt(float v);
// The shortest decimal text that reads back as v: 12 -> "12", 12.5 -> "12.5".
std::string ShortestDecimal(float v);

// Label writers; a null label is ignored.
void SetText(TextLabel* l, const char* text);
// prefix followed by v in decimal, then suffix.
void SetIntText(TextLabel* l, long long v, const char* prefix = "", const char* suffix = "");
void SetShortestText(TextLabel* l, float v);
