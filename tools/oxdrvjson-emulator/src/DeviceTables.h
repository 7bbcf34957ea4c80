#pragma once

#include "Bytes.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace emu {

// The register's settings tables: numbered tables of rows and fields, each field
// a little-endian number or a fixed-width text. Loaded from the data file
// data/device-tables.tsv; texts are kept in Windows-1251 as the register holds them.
class DeviceTables {
public:
    struct Field {
        uint8_t number = 0;
        std::string name;        // Windows-1251
        bool isText = false;
        uint8_t size = 0;
        uint64_t min = 0, max = 0;
        bool readOnly = false;
    };
    struct Table {
        uint8_t number = 0;
        std::string name;        // Windows-1251
        uint16_t rows = 0;
        std::vector<Field> fields; // field n at index n-1
        std::map<std::pair<uint16_t, uint8_t>, Bytes> cells; // (row, field) → cell bytes of the field's size
    };

    // Loads the data file's text; false with a message on a malformed line.
    bool load(const std::string& text, std::string& error);

    const Table* table(uint8_t number) const;
    const Field* field(uint8_t table, uint8_t field) const;

    // A cell's bytes (the field's size); empty when the cell does not exist.
    Bytes cell(uint8_t table, uint16_t row, uint8_t field) const;
    // Replaces a cell's bytes (cut or zero-padded to the field's size); false when it does not exist.
    bool setCell(uint8_t table, uint16_t row, uint8_t field, const Bytes& value);

    // Typed access for the register's own use.
    uint64_t number(uint8_t table, uint16_t row, uint8_t field) const;
    std::string text(uint8_t table, uint16_t row, uint8_t field) const; // Windows-1251, up to the first zero
    void setNumber(uint8_t table, uint16_t row, uint8_t field, uint64_t value);
    void setText(uint8_t table, uint16_t row, uint8_t field, const std::string& cp1251);

    // Sets a cell from a UTF-8 text (numbers in decimal); false with a message when refused.
    bool setFromText(uint8_t table, uint16_t row, uint8_t field, const std::string& utf8, std::string& error);
    // A cell as UTF-8 text (numbers in decimal).
    std::string cellAsText(uint8_t table, uint16_t row, uint8_t field) const;

private:
    Table* mutableTable(uint8_t number);
    std::map<uint8_t, Table> m_tables;
};

} // namespace emu
