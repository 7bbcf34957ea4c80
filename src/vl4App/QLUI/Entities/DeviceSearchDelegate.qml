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

    // The kinds the search's settings name (in Russian): the icon and the
    // name in the screen's language. A kind of the settings' own is shown
    // as they name it, with the warning icon.
    readonly property var kinds: ({
        "Принтер": { "icon": "qrc:/icons/printer-gray.svg", "name": qsTr("Принтер") },
        "Ккт": { "icon": "qrc:/icons/terminal-gray.svg", "name": qsTr("ККТ") },
        "Эквайринг": { "icon": "qrc:/icons/acquiring-gray.svg", "name": qsTr("Эквайринг") },
        "Весы": { "icon": "qrc:/icons/scales-gray.svg", "name": qsTr("Весы") }
    })
    readonly property var kind: kinds.hasOwnProperty(type) ? kinds[type] : null
    readonly property string kindIcon: kind ? kind.icon : "qrc:/icons/warning-gray.svg"
    readonly property string kindName: kind ? kind.name : type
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
