#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "scripting/kkt_parameter_description.h"
#include "scripting/pattern_register.h"
#include "scripting/pattern_settings.h"
#include "scripting/pattern_tag.h"

namespace Rvk10::Scripting {

// A device setting template: the JSON document in which a protocol 5.0 register describes its
// own settings, its readable registers and the fiscal tags it knows.
class PatternParameters {
public:
    PatternParameters() = default;
    virtual ~PatternParameters() = default;
    PatternParameters(const PatternParameters &) = delete;
    PatternParameters &operator=(const PatternParameters &) = delete;

    // Parses and reads the template; false when it does not parse or a value has the wrong
    // kind (what was read before stays). Nothing is thrown.
    bool loadFromString(const std::wstring &text);
    bool loadFromFile(const std::string &path);
    void unmarshal(const Json::Value &json);
    void clear();

    const std::string &getDateTime() const { return m_dateTime; }
    unsigned getId() const { return m_id; }
    std::size_t registersCount() const { return m_registers.size(); }
    std::size_t settingsCount() const { return m_settings.size(); }
    std::size_t tagsCount() const { return m_tags.size(); }
    bool getRegister(std::size_t index, PatternRegister &out) const;
    bool getTag(std::size_t index, PatternTag &out) const;
    bool getRegisterByNumber(unsigned number, PatternRegister &out) const;
    const PatternSettings *getSettigs(std::size_t index) const;
    // Also true for every number when the template lists no tags.
    bool hasTag(unsigned number) const;

    // Compact JSON arrays describing the registers, tags and settings.
    std::string registersAsStr() const;
    std::string registersDescriptionAsStr() const;
    std::string tagsDescriptionAsStr() const;
    std::string settingsDescriptionAsStr() const;

    // The settings layout with the templated settings merged in, as compact JSON followed by a
    // NUL byte; the descriptions by number tell which built-in entries are user-memory ones.
    std::string mergeGUISettings(const std::string &layout,
                                 const std::map<unsigned, KKTParameterDescription> &descriptions) const;

private:
    bool loadFromUtf8(const std::string &text);

    std::string m_dateTime;
    unsigned m_id = 0;
    std::vector<std::unique_ptr<PatternSettings>> m_settings;
    std::vector<std::unique_ptr<PatternRegister>> m_registers;
    std::vector<std::unique_ptr<PatternTag>> m_tags;
};

}
