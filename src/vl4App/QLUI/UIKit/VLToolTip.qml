import QtQuick
import QtQuick.Controls.Basic
import vl4App

// Hot-key plate: a small rounded square with a key's text, open until its
// owner closes it.
ToolTip {
    id: root

    property string toolTipText: ""

    width: DpiSettings.scaling(24)
    height: DpiSettings.scaling(24)
    padding: 0
    leftPadding: 0
    rightPadding: 0
    topPadding: 0
    bottomPadding: 0
    modal: false
    dim: false
    closePolicy: Popup.NoAutoClose
    enter: null
    exit: null

    background: Rectangle {
        radius: DpiSettings.scaling(4)
        color: Theme.colorIconSubsidiary
    }

    contentItem: Label {
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        font.pixelSize: DpiSettings.scaling(12)
        font.bold: true
        color: Theme.colorTextButton
        text: root.toolTipText
        textFormat: Text.PlainText
    }
}
