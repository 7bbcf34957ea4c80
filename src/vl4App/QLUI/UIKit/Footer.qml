import QtQuick
import vl4App

// Rounded bar with a thin line along its top edge; the base of the bars at
// the bottom of a view. Items declared inside are drawn above it.
Item {
    id: root

    property real radius: DpiSettings.scaling(12)
    property color color: Theme.colorBackgroundPrimary

    width: parent ? parent.width : 0
    height: DpiSettings.scaling(104)

    Rectangle {
        objectName: "footerLine"
        width: root.width
        height: DpiSettings.scaling(24)
        radius: root.radius
        color: Theme.colorStrokeDark
    }

    Rectangle {
        objectName: "footerBar"
        y: 1
        width: root.width
        height: root.height
        radius: root.radius
        color: root.color
    }
}
