import QtQuick
import vl4App

// One-pixel horizontal line.
Item {
    id: root

    property color color: Theme.colorStrokeDark

    height: 1

    Rectangle {
        width: root.width
        height: 1
        y: (root.height - 1) / 2
        color: root.color
    }
}
