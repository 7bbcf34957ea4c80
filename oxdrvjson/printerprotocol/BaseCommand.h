#pragma once
// Commands of the register protocol: a code (one byte, or FF and a byte for
// the fiscal-storage group), the password for password commands, then the
// arguments. Each command names its answer type as `Fields`.

#include "printerprotocol/BaseResponse.h"
#include "printerprotocol/ExecutionContext.h"

#include <cstdint>

namespace oxdrv {

class BaseCommand {
public:
    explicit BaseCommand(std::uint16_t code) : code(code) {}
    virtual bool doCheckOwnArguments(const ExecutionContext* context) const;
    virtual void doFillStream(ByteStream& stream, const ExecutionContext* context) const;
    virtual ~BaseCommand();

    // Where the command body holds a secret (the password): offset and
    // length, or false when it holds none. Frames are logged with it masked.
    virtual bool secretRange(std::size_t& offset, std::size_t& length) const;
    // Whether the answer carries a secret (passwords): its bytes are then
    // hidden in the read log and the dump lines.
    virtual bool answerIsSecret() const { return false; }

    // Reads the answer header and the answer type's own fields.
    template <class Command>
    typename Command::Fields parseForFields(ByteStream& answer) const
    {
        typename Command::Fields fields;
        fields.resultCode = -1;
        fields.commandCode = 0xFFFF;
        Command::Fields::fillFields(answer, code, fields);
        return fields;
    }

    std::size_t codeLength() const { return code >= 256 ? 2 : 1; }

    std::uint16_t code;
};

class PasswordCommand : public BaseCommand {
public:
    PasswordCommand(std::uint16_t code, std::uint32_t password) : BaseCommand(code), password(password) {}
    void doFillStream(ByteStream& stream, const ExecutionContext* context) const override;
    bool secretRange(std::size_t& offset, std::size_t& length) const override;

    std::uint32_t password;
};

// A command without password and without arguments.
template <std::uint16_t Code, class F>
class TemplateBaseCommand : public BaseCommand {
public:
    using Fields = F;
    static constexpr std::uint16_t kCode = Code;
    TemplateBaseCommand() : BaseCommand(Code) {}
};

// A command with password and without arguments.
template <std::uint16_t Code, class F>
class TemplatePasswordCommand : public PasswordCommand {
public:
    using Fields = F;
    static constexpr std::uint16_t kCode = Code;
    explicit TemplatePasswordCommand(std::uint32_t password) : PasswordCommand(Code, password) {}
};

namespace detail {
// Commands whose answer layout depends on their own arguments read it with
// their parseResults member; all others with their answer type's fillFields.
template <class Command>
void parseAnswer(const Command& command, ByteStream& answer, typename Command::Fields& out)
{
    if constexpr (requires { command.parseResults(answer, out); })
        command.parseResults(answer, out);
    else
        Command::Fields::fillFields(answer, command.code, out);
}
} // namespace detail

} // namespace oxdrv
