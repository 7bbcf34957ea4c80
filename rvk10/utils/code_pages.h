#pragma once

namespace Rvk10::Utils::Encodings {

// The character tables of the device encodings (generated from rvk10/data/code_pages.txt):
// CP866 and CP1251 hold the code points of the bytes 80..FF, P2_TEXT and P2_STORED those of
// all 256 bytes.
struct CodePages {
    static const wchar_t CP866[128];
    static const wchar_t CP1251[128];
    static const wchar_t P2_TEXT[256];
    static const wchar_t P2_STORED[256];
};

}
