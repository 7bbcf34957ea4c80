#pragma once

namespace Rvk10::Utils::Graphic {

// A raster picture; the pictures themselves come with the printing layer.
class Image {
public:
    virtual ~Image() = default;
};

}
