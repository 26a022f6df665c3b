#include <gtest/gtest.h>

#include "model/FileName.h"

using merida::WithExtension;

TEST(WithExtension, ExtensionIsAddedOnce) {
    struct Case {
        const char* chosen;
        const char* ext;
        const char* written;
    };
    const Case cases[] = {
        {"live.prs", "prs", "live.prs"},
        {"live", "prs", "live.prs"},
        {"live.PRS", "prs", "live.prs"},
        {"live.Prs", "prs", "live.Prs.prs"},  // mixed case is part of the name
        {"live.Prs.prs", "prs", "live.Prs.prs"},
        {"/home/a/show.unt", "unt", "/home/a/show.unt"},
        {"show.UNT", "unt", "show.unt"},
        {"show.prs", "unt", "show.prs.unt"},
        // Only a trailing extension counts: these names must not lose their tails and
        // silently replace another file.
        {"live.prs.bak", "prs", "live.prs.bak.prs"},
        {"live.prsx", "prs", "live.prsx.prs"},
        {"old.prs/live", "prs", "old.prs/live.prs"},
        {"a.b.c", "prs", "a.b.c.prs"},
        {".prs", "prs", ".prs.prs"},
        {"x.", "prs", "x..prs"},
        {"", "prs", ""},
        {"folder/", "prs", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(WithExtension(c.chosen, c.ext), c.written) << c.chosen;
}
