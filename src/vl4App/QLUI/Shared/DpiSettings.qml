pragma Singleton
import QtQuick

// Size scaler: every length of the user interface is a design value in a
// 160-dpi grid passed through scaling().
QtObject {
    id: root

    // Pixels per millimetre of the primary screen, and the same density in dots per inch.
    property real pix: Qt.application.screens.length > 0 ? Qt.application.screens[0].pixelDensity : 0
    property real dpi: pix * 25.4
    property real dpiScale: 1.0

    // Width of the hosting area, for the two padding functions.
    property int parentWidth: 0
    property int paddingScale: parentWidth <= 1024 ? 12 : parentWidth < 1140 ? 8 : parentWidth < 1280 ? 4 : 0
    property int sideBarWidth: parentWidth <= 1024 ? 56 : parentWidth < 1140 ? 38 : parentWidth < 1280 ? 20 : 0

    function scaling(x) {
        return dpi < 120 ? x * dpiScale : x * dpi / 160
    }

    function paddingScaling(x) {
        return x - paddingScale > 0 ? dpiScale * (x - paddingScale) : dpiScale * x
    }

    function sideBarScaling(x) {
        return x - sideBarWidth > 0 ? dpiScale * (x - sideBarWidth) : dpiScale * x
    }
}
