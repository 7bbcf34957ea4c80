import QtQuick
import vl4App

// Button bar of a dialog: cancel at the left, accept at the right.
Footer {
    id: root

    property bool visibleAccept: true
    property bool visibleReject: true
    property bool fullWidthAccept: !visibleReject
    property string acceptText: qsTr("Продолжить")
    property string rejectText: qsTr("Отмена")
    property bool enableAccept: true
    property string buttonSize: "s"

    signal accepted()
    signal rejected()

    y: parent ? parent.height - height : 0
    width: parent ? parent.width : 0
    height: DpiSettings.scaling(72)
    color: Theme.colorBackgroundSecondary

    TextButton {
        id: _rejectButton
        objectName: "rejectButton"
        type: "clear-white"
        size: root.buttonSize
        text: root.rejectText
        x: DpiSettings.scaling(24)
        y: (root.height - height) / 2
        visible: root.visibleReject
        onClicked: root.rejected()
    }

    TextButton {
        id: _acceptButton
        objectName: "acceptButton"
        type: "secondary"
        size: root.buttonSize
        text: root.acceptText
        width: (!root.visibleReject && root.fullWidthAccept) ? root.width - DpiSettings.scaling(48) : contentWidth
        x: root.width - width - DpiSettings.scaling(24)
        y: (root.height - height) / 2
        visible: root.visibleAccept
        enabled: root.enableAccept
        onClicked: root.accepted()
    }
}
