#pragma once

#include <string>

namespace Rvk10::Scripting {

// The texts of a device setting template: value types, input kinds, register types and
// sub-address kinds, and their numbers. A text outside its table, or empty, reads as 0.
class ppTypes {
public:
    enum pp_type { PP_UNKNOWN = 0, PP_INT, PP_STRING, PP_DATE, PP_COLOR, PP_BIT };
    enum ui_type { UI_UNKNOWN = 0, UI_SPINBOX, UI_COLOR, UI_LIST, UI_TEXT, UI_CHECKBOX, UI_IP };
    enum pr_type { PR_UNKNOWN = 0, PR_INT, PR_STRING, PR_DOUBLE };
    enum sub_addr { SA_UNKNOWN = 0, SA_RECEIPT, SA_PAYMENT, SA_DEPARTMENT };

    static int strToType(const std::string &text);
    static int strToTypeUI(const std::string &text);
    static int strToRegType(const std::string &text);
    static int strToSubAddr(const std::string &text);
    // The written forms: a date type is written "data"; 0 and unknown numbers give "".
    static std::string settingsTypeToStr(int type);
    static std::string regTypeToStr(int type);
};

}
