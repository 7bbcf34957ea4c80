import QtQuick
import vl4App

// Caret of VLTextInput: blinks (600 ms shown, 600 ms hidden) while the text
// field shows a caret; hidden at once when it stops.
Rectangle {
    id: root

    property bool isError: false
    readonly property bool _caretShown: parent !== null && parent.cursorVisible === true

    width: 1
    height: 12
    visible: false
    color: isError ? Theme.colorRed : Theme.colorBrand

    SequentialAnimation {
        loops: Animation.Infinite
        running: root._caretShown
        onRunningChanged: {
            if (!running)
                root.visible = false
        }

        PropertyAction { target: root; property: "visible"; value: true }
        PauseAnimation { duration: 600 }
        PropertyAction { target: root; property: "visible"; value: false }
        PauseAnimation { duration: 600 }
    }
}
