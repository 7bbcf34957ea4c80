// The register's settings: the settings groups of the system and mini-POS
// channels (a group is a list of fields, read whole with its upper-case command
// letter and written back whole with the lower-case one, made permanent with
// command byte 80h) and the user data cells of the device scripts. The settings
// table names the values by number for the control port.
#pragma once

#include "Bytes.h"
#include "FiscalAnswer.h"

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

class DeviceSettings {
public:
    using FieldList = std::vector<Bytes>;

    DeviceSettings();

    // A settings command of the system (groups 28h, 29h; commit also 30h) or
    // mini-POS channel (group 28h); nothing when the command is not one.
    static bool handles(uint8_t channel, uint8_t c0, uint8_t c1);
    std::optional<FiscalAnswer> command(uint8_t channel, uint8_t c0, uint8_t c1, const FieldList& f);
    // User data cells (written by device script 1001, read by 1002).
    const Bytes* cell(uint16_t code) const;
    void setCell(uint16_t code, const Bytes& value);
    // Written cells made permanent (the user data commit command).
    void commitCells();
    // The value of a setting of the table by number (empty for an unknown number).
    Bytes value(int number);
    // The device's defaults again (the settings reset command).
    void reset();

    // setting NUMBER [VALUE], settings, cliche; nothing for other verbs. A value set
    // through the control port is the device's own (it counts as committed).
    std::optional<std::string> control(const std::vector<std::string>& words);

private:
    struct Address {
        enum class Kind { Group, Cell } kind = Kind::Group;
        uint8_t channel = 0;
        uint8_t group = 0, read = 0, write = 0;
        size_t field = 0;
        uint16_t cell = 0;
    };
    struct Setting {
        Address address;
        Bytes initial;
    };
    struct Group {
        FieldList fields;
        bool committed = true;
    };

    static constexpr size_t CLICHE_LIMIT = 2048;  // bytes of cliche markup the register keeps

    // The cliche: its markup read whole (29h 44h) and written whole (29h 64h).
    FiscalAnswer clicheCommand(uint8_t c1, const FieldList& f);
    static uint32_t groupKey(uint8_t channel, uint8_t group, uint8_t read);
    static bool parseAddress(const std::string& text, Address& address);
    void load(const std::string& text);
    Group& group(uint8_t channel, uint8_t c0, uint8_t read);
    Bytes value(const Setting& setting);
    void store(const Setting& setting, const Bytes& value);
    std::string json();

    std::map<int, Setting> table;          // setting number -> where it lives
    std::map<uint32_t, Group> groups;      // channel, group, read letter -> fields
    std::map<uint16_t, Bytes> cells;
    std::set<uint16_t> uncommittedCells;       // cells written since the last commit
    Bytes cliche;                           // the cliche's markup (code page 866)
    bool clicheCommitted = true;
};
