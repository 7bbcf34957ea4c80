#include "utils/orbek2_fn_array_property.h"

namespace Rvk10::Utils {

std::wstring Orbek2FNArrayProperty::asString() const
{
    return bytes().asString(Encodings::P2_TEXT);
}

std::wstring Orbek2FNArrayProperty::printableText() const
{
    return hexText(bytes().size());
}

}
