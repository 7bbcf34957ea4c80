#include "utils/fn_array_property.h"

namespace Rvk10::Utils {

std::wstring FNArrayProperty::asString() const
{
    return bytes().asString(Encodings::CP866);
}

}
