import QtQuick

// Fires `triggered` after `clickCountRequired` clicks, each within
// `maxClickInterval` ms of the previous one.
MouseArea {
    id: root

    property int clickCount: 0
    property int clickCountRequired: 5
    property int maxClickInterval: 1000

    signal triggered()

    anchors.fill: parent

    onClicked: {
        clickCount += 1
        if (clickCount >= clickCountRequired) {
            clickCount = 0
            _timer.stop()
            root.triggered()
        }
        _timer.restart()
    }

    Timer {
        id: _timer
        interval: root.maxClickInterval
        repeat: false
        onTriggered: root.clickCount = 0
    }
}
