#pragma once

#include <string>

namespace Rvk10::Utils {

// ECMAScript regular expressions: whether the pattern matches anywhere in the text.
class RegExp {
public:
    // Throws error 6 for a pattern that does not compile.
    static bool match(const std::string &pattern, const std::string &text);
};

}
