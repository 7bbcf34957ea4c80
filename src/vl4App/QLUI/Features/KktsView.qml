import QtQuick
import vl4App

// The register list page of the register section: the configured registers
// as cards and a footer that opens the task manager or adds a register.
Item {
    id: root

    required property var model
    readonly property alias listView: _list

    signal addClicked()
    signal editClicked(string uuid)
    signal removeClicked(string uuid, string name)
    signal taskManagerClicked()
    signal openShiftClicked(string uuid)
    signal ofdDiagnosticsClicked(string uuid)
    signal closeShiftClicked(string uuid)
    signal xReportClicked(string uuid)
    signal massOperationClicked(string uuid)
    signal syncTime(string uuid)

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
            objectName: "kktwidget.kktview"
            x: DpiSettings.scaling(24)
            y: DpiSettings.scaling(64)
            width: Math.max(0, _panel.width - 2 * DpiSettings.scaling(24))
            height: Math.max(0, _panel.height - DpiSettings.scaling(64) - DpiSettings.scaling(8))
            clip: true
            interactive: contentHeight > height
            boundsBehavior: Flickable.StopAtBounds
            currentIndex: -1
            model: root.model

            delegate: KktDelegate {
                id: _card
                objectName: "kktCard_" + index
                width: _list.width

                onEditClicked: function (uuid) { root.editClicked(uuid) }
                onRemoveClicked: function (uuid) { root.removeClicked(uuid, _card.name) }
                onOpenShiftClicked: root.openShiftClicked(_card.uuid)
                onOfdDiagnosticsClicked: root.ofdDiagnosticsClicked(_card.uuid)
                onCloseShiftClicked: root.closeShiftClicked(_card.uuid)
                onXReportClicked: root.xReportClicked(_card.uuid)
                onMassOperationClicked: root.massOperationClicked(_card.uuid)
                onSyncTime: root.syncTime(_card.uuid)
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
                objectName: "settingspage.button_tasks"
                anchors.verticalCenter: parent.verticalCenter
                size: "l"
                type: "stroke"
                text: qsTr("Диспетчер команд")
                onClicked: root.taskManagerClicked()
            }
            TextButton {
                objectName: "settingspage.button_add"
                anchors.verticalCenter: parent.verticalCenter
                size: "l"
                type: "secondary"
                text: qsTr("Добавить")
                onClicked: root.addClicked()
            }
        }
    }
}
