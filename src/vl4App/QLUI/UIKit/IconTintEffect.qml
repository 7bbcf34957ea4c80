import QtQuick
import Qt5Compat.GraphicalEffects

// The effect behind IconTint; IconTint loads it by its address the first time
// a tint is shown.
ColorOverlay {
}
