import QtQuick
import QtQuick.Controls.Basic
import vl4App

// One tab of a TabBar: its text over a thin line, brand blue on the current tab.
TabButton {
    id: root

    required property bool isCurrent
    readonly property alias label: _label

    width: implicitWidth
    leftPadding: DpiSettings.scaling(12)
    rightPadding: DpiSettings.scaling(12)
    font.pixelSize: DpiSettings.scaling(14)

    contentItem: Label {
        id: _label
        font: root.font
        text: root.text
        textFormat: Text.PlainText
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        color: Theme.colorTextPrimary
    }

    background: Item {
        Rectangle {
            objectName: "tabLine"
            width: parent.width
            height: 2
            y: parent.height - 2
            color: root.isCurrent ? Theme.colorBrand : Theme.colorStrokeLight
        }
    }
}
