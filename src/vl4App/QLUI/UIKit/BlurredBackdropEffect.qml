import QtQuick
import Qt5Compat.GraphicalEffects

// The effect behind BlurredBackdrop; it loads it by its address while shown.
FastBlur {
}
