#include "utils/script_result_property.h"

namespace Rvk10::Utils {

std::wstring ScriptResultProperty::asString() const
{
    return bytes().asString(Encodings::CP866);
}

}
