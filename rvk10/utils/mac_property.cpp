/*
 * Turns the stored bytes into colon-separated hex text; a shorter array is filled up with zeros
 * and bytes past the sixth are ignored.
 */
#include "utils/mac_property.h"

#include "utils/string_utils.h"

namespace Rvk10::Utils {

std::wstring MACProperty::asString() const
{
    unsigned char address[6] = {0, 0, 0, 0, 0, 0};
    for (std::size_t i = 0; i < 6 && i < bytes().size(); ++i)
        address[i] = bytes().constData()[i];
    return StringUtils::format(L"%02X:%02X:%02X:%02X:%02X:%02X", address[0], address[1], address[2], address[3],
                               address[4], address[5]);
}

}
