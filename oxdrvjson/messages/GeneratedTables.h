#pragma once
// The long tables of the driver, generated at build time from oxdrvjson/data
// by tools/gen_tables.py.

#include "printerprotocol/ModelParameters.h"

#include <cstdint>
#include <span>

namespace oxdrv::tables {

struct TextRow {
    int key;
    const char* text;
};

// A text in both languages; nullptr where a language has no row.
struct TextPairRow {
    int key;
    const char* ru;
    const char* en;
};

enum TagPrint : std::uint8_t {
    PrintNone, Print1008, PrintMoney, Print1054, Print1055, Print1062, Print1077, Print1209And1189, Print1205
};
enum TagFillup : std::uint8_t { FillNone, FillInnTo12, FillSnTo20, FillCountryCodeTo3, FillInnTo3 };

struct TagRow {
    std::uint16_t tag;
    std::uint16_t maxLength;
    std::uint8_t kind;
    bool fixedLength;
    bool money;
    TagPrint print;
    TagFillup fillup;
    const char* fullName;
    const char* printName;
};

struct ModelKindRange {
    int first;
    int last;
    int kind;
};

// Answers used when a register does not know a model query.
struct ModelFallback {
    ModelParameters params;
    struct {
        std::uint8_t majorType = 0, minorType = 0, majorProtocolVersion = 0, minorProtocolVersion = 0, model = 0,
                     codePage = 0;
        const char* description = "";
    } model;
    struct {
        std::uint8_t day = 0, month = 0, year = 0;
    } date;
    struct Font {
        std::uint16_t printWidth = 0;
        std::uint8_t charWidth = 0, charHeight = 0, fontCount = 0;
    } font1, fontN;
};

// The value type of a fiscal tag written by the JSON tasks (the classic
// interface's TagType numbers) and the length of a bit-mask value.
struct TagTypeRow {
    std::uint16_t tag;
    std::uint8_t type;
    std::uint8_t maskLength;
};

// A word of the JSON tasks and its number, in a named table.
struct WordRow {
    const char* table;
    const char* word;
    int value;
};

// The text of a number in a named table; the row with `other` set covers
// every number the table does not list.
struct NumberTextRow {
    const char* table;
    int number;
    bool other;
    const char* text;
};

std::span<const TextPairRow> errors();
std::span<const TextPairRow> fsErrors();
std::span<const TextRow> currentRuFsErrors();
std::span<const TextRow> commandNames();
std::span<const TextPairRow> deviceModes();
std::span<const TextPairRow> deviceSubmodes();
std::span<const TextPairRow> cashRegisters();
std::span<const TextPairRow> fmtMessages();
std::span<const TagRow> tlvTags();
std::span<const ModelKindRange> modelKinds();
void fillModelFallback(ModelFallback& fallback);
// Sorted by tag.
std::span<const TagTypeRow> tagTypes();
std::span<const WordRow> jsonWords();
std::span<const NumberTextRow> jsonTexts();

} // namespace oxdrv::tables
