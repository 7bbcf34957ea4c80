#pragma once

// Data files of the emulator, compiled in at build time (see cmake/EmbedText.cmake).
namespace emu {
extern const char* const kDeviceTablesText; // data/device-tables.tsv
extern const char* const kErrorTextsText;   // data/error-texts.tsv
}
