import QtQuick
import QtQuick.Controls.Basic
import vl4App

// Card that tells how to call up the hot-key hints; closed only by its close
// button or by its owner.
Popup {
    id: root

    width: DpiSettings.scaling(312)
    height: DpiSettings.scaling(64)
    padding: 0
    modal: false
    dim: false
    closePolicy: Popup.NoAutoClose
    enter: null
    exit: null

    background: Rectangle {
        radius: DpiSettings.scaling(12)
        color: Theme.colorBackgroundSecondary
    }

    contentItem: Item {
        Label {
            x: DpiSettings.scaling(12)
            y: DpiSettings.scaling(12)
            width: DpiSettings.scaling(260)
            height: DpiSettings.scaling(40)
            font.pixelSize: DpiSettings.scaling(14)
            font.weight: Font.DemiBold
            color: Theme.colorTextPrimary
            text: qsTr("Для вызова горячих клавиш нажмите\nи удерживайте Back Space")
            textFormat: Text.PlainText
        }

        ImageButton {
            objectName: "helpCloseButton"
            type: "clear"
            size: "xxs"
            source: "qrc:/icons/close-gray.svg"
            x: root.width - width - DpiSettings.scaling(8)
            y: 8
            onClicked: root.close()
        }
    }
}
