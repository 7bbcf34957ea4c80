// The engine's texts made valid UTF-8 before they leave it: sound texts pass unchanged, each
// broken sequence becomes U+FFFD and a surrogate pair stored as two sequences becomes one.
#include <gtest/gtest.h>
#include <string>

#include "scripting/utf8_repair.h"

TEST(Utf8Repair, SoundTextsPassAndBrokenSequencesBecomeReplacementCharacters)
{
    using namespace std::string_literals;
    const struct {
        const char *what;
        std::string engine;
        std::string repaired;
    } cases[] = {
        {"empty", "", ""},
        {"ascii with a NUL", "a\0b"s, "a\0b"s},
        {"two, three and four bytes", "\xD0\x96 \xE2\x82\xAC \xF0\x9F\x98\x80", "\xD0\x96 \xE2\x82\xAC \xF0\x9F\x98\x80"},
        {"the last scalar value", "\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},
        {"a lone high surrogate", "a\xED\xA0\x80" "b", "a\xEF\xBF\xBD" "b"},
        {"a lone low surrogate at the end", "\xD0\x96\xED\xB0\x80", "\xD0\x96\xEF\xBF\xBD"},
        {"a pair of surrogates", "\xED\xA0\xBD\xED\xB8\x80", "\xF0\x9F\x98\x80"},
        {"a stray continuation byte", "a\x80" "b", "a\xEF\xBF\xBD" "b"},
        {"a cut sequence at the end", "\xD0\x96\xE2\x82", "\xD0\x96\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"an overlong sequence", "\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"beyond the last scalar value", "\xF4\x90\x80\x80",
         "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Rvk10::Scripts::repairUtf8(c.engine), c.repaired);
    }
}
