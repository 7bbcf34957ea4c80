#pragma once

#include <exception>
#include <string>

namespace Rvk10::FiscalPrinter {

// The exchange failures a transport reports; the device implementations turn them into
// driver errors.
class TransportException : public std::exception {
public:
    explicit TransportException(const std::string &message) : m_message(message) {}
    const char *what() const noexcept override { return m_message.c_str(); }

private:
    std::string m_message;
};

struct NoAnswerException : TransportException {
    NoAnswerException() : TransportException("Нет связи") {}
};

struct ReopenPortException : TransportException {
    ReopenPortException() : TransportException("Не удалось переподключиться к устройству") {}
};

struct NeedReadExtraInfoException : TransportException {
    NeedReadExtraInfoException() : TransportException("Требуется чтение расширенной ошибки") {}
};

struct InvalidVersionException : TransportException {
    InvalidVersionException() : TransportException("Неверная версия протокола") {}
};

struct InvalidReceiverException : TransportException {
    InvalidReceiverException() : TransportException("Нет получателя для команды") {}
};

// A device error code: "Ошибка ФР - " and the code in lower-case hexadecimal, right-aligned
// in four characters, and "h".
class ProtocolException : public TransportException {
public:
    explicit ProtocolException(int code);
    int errorCode() const { return m_code; }

private:
    int m_code;
};

}
