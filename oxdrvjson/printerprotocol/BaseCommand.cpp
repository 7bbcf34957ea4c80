#include "printerprotocol/BaseCommand.h"

namespace oxdrv {

BaseCommand::~BaseCommand() = default;

bool BaseCommand::doCheckOwnArguments(const ExecutionContext*) const
{
    return true;
}

void BaseCommand::doFillStream(ByteStream& stream, const ExecutionContext*) const
{
    if (code >= 256)
        stream << static_cast<std::uint8_t>(code >> 8);
    stream << static_cast<std::uint8_t>(code & 0xFF);
}

bool BaseCommand::secretRange(std::size_t&, std::size_t&) const
{
    return false;
}

void PasswordCommand::doFillStream(ByteStream& stream, const ExecutionContext* context) const
{
    BaseCommand::doFillStream(stream, context);
    stream << password;
}

bool PasswordCommand::secretRange(std::size_t& offset, std::size_t& length) const
{
    offset = codeLength();
    length = sizeof(password);
    return true;
}

} // namespace oxdrv
