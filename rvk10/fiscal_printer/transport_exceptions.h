#pragma once

#include "utils/message_exception.h"

namespace Rvk10::FiscalPrinter {

// The exchange failures a transport reports; the device implementations turn them into
// driver errors. Each is caught by its own class (none is a kind of another).
struct NoAnswerException : Utils::MessageException {
    NoAnswerException() : MessageException("Нет связи") {}
};

struct ReopenPortException : Utils::MessageException {
    ReopenPortException() : MessageException("Не удалось переподключиться к устройству") {}
};

struct NeedReadExtraInfoException : Utils::MessageException {
    NeedReadExtraInfoException() : MessageException("Требуется чтение расширенной ошибки") {}
};

struct InvalidVersionException : Utils::MessageException {
    InvalidVersionException() : MessageException("Неверная версия протокола") {}
};

struct InvalidReceiverException : Utils::MessageException {
    InvalidReceiverException() : MessageException("Нет получателя для команды") {}
};

// A device error code: "Ошибка ФР - " and the code in lower-case hexadecimal, right-aligned
// in four characters, and "h".
class ProtocolException : public Utils::MessageException {
public:
    explicit ProtocolException(int code);
    int errorCode() const { return m_code; }

private:
    int m_code;
};

}
