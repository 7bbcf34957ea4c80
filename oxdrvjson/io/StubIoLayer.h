#pragma once
// The link where there is nothing to connect to: it never opens.

#include "io/IoLayer.h"

namespace oxtools {

class StubIoLayer : public IoLayer {
public:
    StubIoLayer();
    ~StubIoLayer() override;

protected:
    bool doOpen() override;
    void doClose() override;
    long long doWrite(const char* data, std::size_t size) override;
    long long doRead(char* data, std::size_t size) override;
};

} // namespace oxtools
