#pragma once

#include "utils/message_exception.h"

namespace Rvk10::FiscalPrinter {

// The register asks for the data blocks of a firmware image again from `block` on.
class NeedBlockRepeatException : public Utils::MessageException {
public:
    explicit NeedBlockRepeatException(int block) : MessageException("Требуется повтор блока"), m_block(block) {}
    int block() const { return m_block; }

private:
    int m_block;
};

}
