#include "fiscal_printer/receipt/item_position.h"

#include "utils/property.h"

namespace Rvk10::FiscalPrinter::Receipt {

void ItemPosition::setFiscalProperties(const Utils::Properties &properties)
{
    m_fiscalProperties.reset();
    for (const Utils::Property *property : properties)
        if (property && property->id() <= 65536)
            m_fiscalProperties.push_back(property->copy());
}

}
