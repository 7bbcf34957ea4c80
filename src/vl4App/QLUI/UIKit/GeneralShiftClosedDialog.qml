import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import vl4App

// Notice without buttons shown while no general shift is open; only its
// owner removes it.
Dialog {
    id: root

    property Item backgroundItem: T.ApplicationWindow.contentItem

    parent: T.Overlay.overlay
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? (parent.height - height) / 2 : 0
    width: DpiSettings.scaling(384)
    height: DpiSettings.scaling(172)
    padding: 0
    modal: true
    dim: true
    closePolicy: Popup.NoAutoClose
    enter: null
    exit: null
    background: Item {}

    T.Overlay.modal: Rectangle {
        color: "#AA000000"

        BlurredBackdrop {
            z: -1
            anchors.fill: parent
            source: root.backgroundItem
            radius: DpiSettings.scaling(48)
            visible: root.backgroundItem !== null
        }
    }

    contentItem: Rectangle {
        color: Theme.colorBackgroundPrimary
        radius: DpiSettings.scaling(12)

        VLFonts {
            id: _fonts
        }

        Image {
            anchors.horizontalCenter: parent.horizontalCenter
            y: DpiSettings.scaling(24)
            width: DpiSettings.scaling(32)
            height: DpiSettings.scaling(32)
            source: "qrc:/icons/attention-red.svg"
        }

        Label {
            objectName: "shiftTitle"
            anchors.horizontalCenter: parent.horizontalCenter
            y: DpiSettings.scaling(76)
            width: DpiSettings.scaling(336)
            height: DpiSettings.scaling(24)
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            color: Theme.colorTextPrimary
            font.family: _fonts.onest
            font.weight: Font.DemiBold
            font.pixelSize: DpiSettings.scaling(18)
            text: qsTr("Общая смена не открыта")
            textFormat: Text.PlainText
        }

        Label {
            objectName: "shiftBody"
            anchors.horizontalCenter: parent.horizontalCenter
            y: DpiSettings.scaling(108)
            width: DpiSettings.scaling(336)
            height: DpiSettings.scaling(40)
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            wrapMode: Text.WordWrap
            color: Theme.colorTextPrimary
            font.family: _fonts.onest
            font.weight: Font.Normal
            font.pixelSize: DpiSettings.scaling(14)
            text: qsTr("Сообщите администратору или откройте общую смену на главном терминале")
            textFormat: Text.PlainText
        }
    }
}
