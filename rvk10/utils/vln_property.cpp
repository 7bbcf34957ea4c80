#include "utils/vln_property.h"

namespace Rvk10::Utils {

double VLNProperty::asDouble() const
{
    if (bytes().empty())
        return 0.0;
    return (Number(static_cast<unsigned long long>(littleEndian(8))) / Number(100)).round(2).toDouble();
}

}
