import QtQuick
import vl4App

// The fiscal task manager of the register section: every task sent to a
// register, newest first, at most one of them expanded; "Повторить" is
// passed up to the host.
Rectangle {
    id: root

    required property var model
    readonly property alias listView: _list

    signal backClicked()
    signal repeatTaskClicked(string uuid)

    visible: false
    radius: DpiSettings.scaling(8)
    color: Theme.colorBackgroundBasic

    Row {
        id: _header
        x: DpiSettings.scaling(24)
        y: DpiSettings.scaling(24)
        spacing: DpiSettings.scaling(8)
        height: DpiSettings.scaling(32)

        ImageButton {
            objectName: "taskManager.back"
            anchors.verticalCenter: parent.verticalCenter
            size: "xs"
            enabledColor: Theme.colorBackgroundMain
            source: "qrc:/icons/arrow-back-white.svg"
            onClicked: root.backClicked()
        }
        Text {
            height: _header.height
            verticalAlignment: Text.AlignVCenter
            text: qsTr("Диспетчер команд")
            textFormat: Text.PlainText
            font.pixelSize: DpiSettings.scaling(16)
            font.weight: Font.DemiBold
            color: Theme.colorTextPrimary
        }
    }

    ListView {
        id: _list
        objectName: "taskManager.list"
        x: DpiSettings.scaling(24)
        y: DpiSettings.scaling(76)
        width: Math.max(0, root.width - DpiSettings.scaling(40))
        height: Math.max(0, root.height - DpiSettings.scaling(76))
        clip: true
        interactive: contentHeight > height
        boundsBehavior: Flickable.StopAtBounds
        currentIndex: -1
        highlightFollowsCurrentItem: false
        model: root.model

        header: Item {
            width: _list.width
            height: DpiSettings.scaling(60)

            Row {
                anchors.fill: parent

                Repeater {
                    model: [qsTr("Дата и время"), qsTr("Имя ККТ"), qsTr("Задача"), qsTr("Статус")]

                    delegate: Text {
                        required property string modelData

                        width: _list.width / 5
                        height: DpiSettings.scaling(60)
                        leftPadding: DpiSettings.scaling(4)
                        verticalAlignment: Text.AlignVCenter
                        text: modelData
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        font.pixelSize: DpiSettings.scaling(14)
                        font.bold: true
                        color: Theme.colorTextSecondary
                    }
                }
            }
            VLDivider {
                y: parent.height - 1
                width: parent.width
                height: 1
            }
        }

        delegate: KktTaskDelegate {
            id: _task
            objectName: "taskRow_" + index
            width: _list.width

            onClicked: _list.currentIndex = _list.currentIndex === _task.index ? -1 : _task.index
            onRepeatClicked: function (uuid) { root.repeatTaskClicked(uuid) }
        }
    }
}
