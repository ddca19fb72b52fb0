// The game's font, loaded once for the suites that lay out text.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "render/Font.h"

inline const Font& TestFont() {
    static const Font* font = [] {
        auto* f = new Font;
        std::string error;
        EXPECT_TRUE(f->Load(kDefaultFontPath, error)) << error;
        return f;
    }();
    return *font;
}
