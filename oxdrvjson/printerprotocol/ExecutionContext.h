#pragma once
// What a command may consult while it encodes itself.

namespace oxdrv {

class DeviceContext;

struct ExecutionContext {
    enum FramingVersion : int { FramingV1 = 0, FramingV2 = 1 };
    FramingVersion framingVersion = FramingV1;
    DeviceContext* deviceContext = nullptr;
};

} // namespace oxdrv
