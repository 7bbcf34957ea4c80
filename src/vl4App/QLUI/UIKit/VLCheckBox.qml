import QtQuick
import QtQuick.Controls.Basic
import vl4App

// Check box whose square fills with the brand colour (red in the error state).
CheckBox {
    id: root

    property bool isError: false

    font.pixelSize: DpiSettings.scaling(16)

    indicator: Rectangle {
        objectName: "checkIndicator"
        implicitWidth: DpiSettings.scaling(20)
        implicitHeight: DpiSettings.scaling(20)
        x: root.leftPadding
        y: (root.height - height) / 2
        radius: DpiSettings.scaling(4)
        border.width: 1.5
        border.color: root.checked ? (root.isError ? Theme.colorRed : Theme.colorBrand) : Theme.colorIconPrimary
        color: root.checked ? (root.isError ? Theme.colorRed : Theme.colorBrand) : "transparent"

        Image {
            x: DpiSettings.scaling(2)
            y: DpiSettings.scaling(2)
            width: DpiSettings.scaling(16)
            height: DpiSettings.scaling(16)
            source: "qrc:/icons/check-black.svg"
            visible: root.checked
        }
    }

    contentItem: Label {
        leftPadding: root.indicator.width + root.spacing
        verticalAlignment: Text.AlignVCenter
        font: root.font
        color: Theme.colorTextPrimary
        text: root.text
        textFormat: Text.PlainText
    }
}
