#include "scripting/pp_types.h"

#include <iterator>

namespace Rvk10::Scripting {

namespace {

const char *const TYPE_STR[] = {"unknown", "int", "string", "date", "color", "bit"};
const char *const SETTINGS_TYPE_STR[] = {"unknown", "int", "string", "data", "color", "bit"};
const char *const UI_TYPE_STR[] = {"unknown", "spinbox", "color", "list", "text", "checkbox", "ip"};
const char *const REG_TYPE_STR[] = {"unknown", "int", "string", "double"};
const char *const UI_SUB_ADDR_STR[] = {"unknown", "receipt", "payment", "department"};

template <std::size_t N> int indexIn(const char *const (&table)[N], const std::string &text)
{
    for (std::size_t i = 1; i < N; ++i) {
        if (text == table[i])
            return static_cast<int>(i);
    }
    return 0;
}

template <std::size_t N> std::string textIn(const char *const (&table)[N], int index)
{
    return index > 0 && static_cast<std::size_t>(index) < N ? table[index] : std::string();
}

}

int ppTypes::strToType(const std::string &text) { return indexIn(TYPE_STR, text); }
int ppTypes::strToTypeUI(const std::string &text) { return indexIn(UI_TYPE_STR, text); }
int ppTypes::strToRegType(const std::string &text) { return indexIn(REG_TYPE_STR, text); }
int ppTypes::strToSubAddr(const std::string &text) { return indexIn(UI_SUB_ADDR_STR, text); }
std::string ppTypes::settingsTypeToStr(int type) { return textIn(SETTINGS_TYPE_STR, type); }
std::string ppTypes::regTypeToStr(int type) { return textIn(REG_TYPE_STR, type); }

}
