import QtQuick
import vl4App

// The printer list of the printer section: one card per configured printer
// and a footer with the add button.
Item {
    id: root

    required property var model
    readonly property alias listView: _list

    signal addClicked()
    signal editClicked(string uuid)
    signal removeClicked(string uuid, string name)
    signal actionClicked(string uuid, string action)

    Rectangle {
        id: _panel
        width: root.width
        height: Math.max(0, root.height - DpiSettings.scaling(104))
        radius: DpiSettings.scaling(12)
        color: Theme.colorBackgroundBasic

        Text {
            x: DpiSettings.scaling(24)
            y: DpiSettings.scaling(24)
            text: qsTr("Доступные устройства")
            textFormat: Text.PlainText
            font.pixelSize: DpiSettings.scaling(16)
            font.weight: Font.DemiBold
            color: Theme.colorTextPrimary
        }

        ListView {
            id: _list
            objectName: "printersList"
            x: DpiSettings.scaling(24)
            y: DpiSettings.scaling(64)
            width: Math.max(0, _panel.width - 2 * DpiSettings.scaling(24))
            height: Math.max(0, _panel.height - DpiSettings.scaling(64) - DpiSettings.scaling(8))
            clip: true
            interactive: contentHeight > height
            boundsBehavior: Flickable.StopAtBounds
            currentIndex: -1
            model: root.model

            delegate: PrinterDelegate {
                id: _card

                required property int index

                objectName: "printerCard_" + index
                width: _list.width

                onEditClicked: root.editClicked(_card.uuid)
                onRemoveClicked: root.removeClicked(_card.uuid, _card.name)
                onActionClicked: function (type) { root.actionClicked(_card.uuid, type) }
            }
        }
    }

    Footer {
        y: root.height - height
        width: root.width
        color: Theme.colorBackgroundBasic

        Row {
            anchors.right: parent.right
            anchors.rightMargin: DpiSettings.scaling(24)
            height: parent.height
            spacing: DpiSettings.scaling(24)

            TextButton {
                objectName: "printers.button_add"
                anchors.verticalCenter: parent.verticalCenter
                size: "l"
                type: "secondary"
                text: qsTr("Добавить")
                onClicked: root.addClicked()
            }
        }
    }
}
