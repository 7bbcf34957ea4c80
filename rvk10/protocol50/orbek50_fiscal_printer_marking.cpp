// Marking codes on the protocol 5.0 device: a code parsed by the register into the form of
// attribute 1162.
#include "protocol50/orbek50_fiscal_printer.h"

#include "librvk10_constants.h"
#include "protocol50/orbek50_fields.h"
#include "utils/array_property.h"
#include "utils/encodings.h"
#include "utils/property.h"

namespace Rvk10::FiscalPrinter::Orbek {

void Orbek50FiscalPrinter::parseMarkingCode(const Utils::Properties &input, Utils::Properties &output,
                                            const Utils::Properties &)
{
    const Utils::Property &code = requiredInput(input, LIBRVK_PARAM_MARKING_CODE);
    const Utils::CmdBuf bytes = code.type() == Utils::Property::String
                                    ? code.asArrayWithEncoding(Utils::Encodings::UTF8)
                                    : code.asArray();
    const Fields answer = queryFiscal('b', 'E', {Orbek50Fields::text("0"), bytes});
    output.push_back(new Utils::ArrayProperty(1162, answer.empty() ? Utils::CmdBuf() : answer[0]));
}

}
