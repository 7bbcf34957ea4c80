import QtQuick
import vl4App

// One device found by the device search: its kind, its address and how it
// is reached. The texts come from the search and are shown as plain text.
Rectangle {
    id: root

    required property string type
    required property string connectionType
    required property string ip
    required property int port
    required property string mac

    readonly property string kindIcon: {
        switch (type) {
        case "Принтер":
            return "qrc:/icons/printer-gray.svg"
        case "Ккт":
            return "qrc:/icons/terminal-gray.svg"
        case "Эквайринг":
            return "qrc:/icons/acquiring-gray.svg"
        case "Весы":
            return "qrc:/icons/scales-gray.svg"
        default:
            return "qrc:/icons/warning-gray.svg"
        }
    }
    // The kind in the screen's language; the search's settings name the kinds
    // in Russian, and a kind of their own is shown as they name it.
    readonly property string kindName: {
        switch (type) {
        case "Принтер":
            return qsTr("Принтер")
        case "Ккт":
            return qsTr("ККТ")
        case "Эквайринг":
            return qsTr("Эквайринг")
        case "Весы":
            return qsTr("Весы")
        default:
            return type
        }
    }
    readonly property string addressText: connectionType === "ip" ? "IP: %1:%2".arg(ip).arg(port)
                                                                 : "%1 %2".arg(connectionType).arg(mac)
    readonly property string connectionIcon: connectionType === "ip" ? "qrc:/icons/world-white.svg"
                                             : connectionType === "bluetooth" ? "qrc:/icons/bluetooth-white.svg" : ""

    width: parent ? parent.width : 0
    height: DpiSettings.scaling(64)
    radius: DpiSettings.scaling(12)
    color: Theme.colorBackgroundMain

    Row {
        x: DpiSettings.scaling(12)
        y: DpiSettings.scaling(12)
        height: DpiSettings.scaling(40)
        spacing: DpiSettings.scaling(8)

        Image {
            objectName: "kindIcon"
            anchors.verticalCenter: parent.verticalCenter
            width: DpiSettings.scaling(32)
            height: DpiSettings.scaling(32)
            source: root.kindIcon
            sourceSize: Qt.size(width, height)
            mipmap: true
            antialiasing: true
        }
        Column {
            anchors.verticalCenter: parent.verticalCenter
            width: Math.max(0, root.width - DpiSettings.scaling(12 + 32 + 8 + 12 + 20 + 12))

            Text {
                objectName: "kindText"
                width: parent.width
                text: root.kindName
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.pixelSize: DpiSettings.scaling(16)
                font.weight: Font.DemiBold
                color: Theme.colorTextPrimary
            }
            Text {
                objectName: "addressText"
                width: parent.width
                text: root.addressText
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.pixelSize: DpiSettings.scaling(12)
                font.weight: Font.DemiBold
                color: Theme.colorTextPrimary
            }
        }
    }

    Image {
        objectName: "connectionIcon"
        anchors.right: parent.right
        anchors.rightMargin: DpiSettings.scaling(12)
        y: DpiSettings.scaling(22)
        width: DpiSettings.scaling(20)
        height: DpiSettings.scaling(20)
        visible: root.connectionIcon !== ""
        source: root.connectionIcon
        sourceSize: Qt.size(width, height)
    }
}
