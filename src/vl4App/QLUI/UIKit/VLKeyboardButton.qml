import QtQuick
import QtQuick.Controls.Basic
import vl4App

// One key of the on-screen keyboard and numeric pad. `clicked` fires at the
// press, so a key types as soon as it is touched.
Rectangle {
    id: root

    property string text: ""
    property string icon: ""
    property alias type: _styleGroup.state
    property color backgroundColor: Theme.colorBackgroundPrimary

    signal clicked()
    signal doubleClicked()
    signal pressAndHold()
    signal released()

    width: DpiSettings.scaling(25)
    height: DpiSettings.scaling(55)
    radius: DpiSettings.scaling(8)
    color: _mouseArea.containsPress ? Theme.colorBrand : backgroundColor

    Label {
        anchors.fill: parent
        visible: root.text !== ""
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        font.pixelSize: DpiSettings.scaling(16)
        color: Theme.colorTextPrimary
        text: root.text
        textFormat: Text.PlainText
    }

    Image {
        x: (root.width - width) / 2
        y: (root.height - height) / 2
        width: DpiSettings.scaling(24)
        height: DpiSettings.scaling(24)
        visible: root.icon !== ""
        source: root.icon
    }

    MouseArea {
        id: _mouseArea
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onPressed: root.clicked()
        onDoubleClicked: root.doubleClicked()
        onPressAndHold: root.pressAndHold()
        onReleased: root.released()
        // A press taken over by another item ends without a release event;
        // report it as released so that key repeat stops.
        onCanceled: root.released()
    }

    StateGroup {
        id: _styleGroup
        state: "primary"
        states: [
            State {
                name: "primary"
                PropertyChanges { target: root; backgroundColor: Theme.colorBackgroundPrimary }
            },
            State {
                name: "second"
                PropertyChanges { target: root; backgroundColor: Theme.colorBackgroundAdditive }
            }
        ]
    }
}
