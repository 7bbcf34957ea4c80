#pragma once

#include <string>
#include <vector>

namespace Rvk10::FiscalPrinter::Orbek {

// The device's cliche text (escape sequences after a backslash) turned into the driver's
// cliche lines, whose formatting is carried by marker characters: alignment ⇇ ⇉ ⇌, a picture
// ¶n,alignment¶, a paper feed ↓nn↓, a font ⤊nn⤊ and » before each double-width character.
class Orbek50ClicheMarkup {
public:
    // The lines of the device text (at least one; a text ending with a line end gives a last,
    // empty line).
    static std::vector<std::wstring> decode(const std::wstring &text);
    // One cliche line as device text, for a print line of lineWidth pixels (which places a
    // picture given by its pixel offset). Bad markers: error 187.
    static std::wstring encode(const std::wstring &line, int lineWidth);
};

}
