#pragma once

namespace Printing {

// One step of a document in the ESC/POS text mode.
class PosPrimitive
{
public:
    enum Kind {
        TextKind = 1,
        LineKind = 2,
        PictureKind = 5,
    };

    explicit PosPrimitive(int primitiveKind) : kind(primitiveKind) {}
    virtual ~PosPrimitive() = default;

    int kind;
};

} // namespace Printing
