#pragma once

#include <string>
#include <vector>

#include "scripting/pattern_records.h"

namespace Json {
class Value;
}

namespace Rvk10::Scripting {

// A register's description of itself (its template): its own settings, the registers that can
// be read by number and the fiscal tags it knows, loaded from the template's JSON text.
class PatternParameters {
public:
    // Text tables of the template's kinds.
    enum SettingType { TypeUnknown = 0, TypeInt, TypeString, TypeDate, TypeColor, TypeBit };
    enum SettingUI { UIUnknown = 0, UISpinbox, UIColor, UIList, UIText, UICheckbox, UIIp };
    enum RegisterType { RegisterUnknown = 0, RegisterInt, RegisterString, RegisterDouble };
    enum SubAddress { SubAddressNone = 0, SubAddressReceipt, SubAddressPayment, SubAddressDepartment };

    virtual ~PatternParameters() = default;

    // Parses and reads the template; false when it does not parse or a value has the wrong kind
    // (what was read before the failure stays). Never throws.
    bool loadFromString(const std::wstring &text);
    bool loadFromFile(const std::string &path);
    // Clears, then reads the template's keys; throws on a value of the wrong kind.
    void unmarshal(const Json::Value &json);
    void clear();

    const std::wstring &getDateTime() const { return dateTime; }
    unsigned getId() const { return id; }
    std::size_t registersCount() const { return registers.size(); }
    std::size_t settingsCount() const { return settings.size(); }
    std::size_t tagsCount() const { return tags.size(); }
    bool getRegister(std::size_t index, PatternRegister &out) const;
    bool getTag(std::size_t index, PatternTag &out) const;
    bool getRegisterByNumber(unsigned number, PatternRegister &out) const;
    const PatternSettings *getSettigs(std::size_t index) const;
    // True when a tag has the number, and for every number when the template has no tags.
    bool hasTag(unsigned number) const;

    // Compact JSON arrays describing the registers (name, number, type; with or without the
    // description), the tags and the settings.
    std::wstring registersAsStr() const;
    std::wstring registersDescriptionAsStr() const;
    std::wstring tagsDescriptionAsStr() const;
    std::wstring settingsDescriptionAsStr() const;

    // The text tables: text to index (0 for a text not in the table) and index to text (empty
    // for 0 and for an index outside the table).
    static int strToType(const std::string &text);
    static int strToTypeUI(const std::string &text);
    static int strToRegType(const std::string &text);
    static int strToSubAddr(const std::string &text);
    static std::string settingsTypeToStr(int type);
    static std::string regTypeToStr(int type);

private:
    std::wstring registersText(bool withDescription) const;

    std::wstring dateTime;
    unsigned id = 0;
    std::vector<PatternSettings> settings;
    std::vector<PatternRegister> registers;
    std::vector<PatternTag> tags;
};

}
