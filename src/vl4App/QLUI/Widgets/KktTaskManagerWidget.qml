import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import vl4App

// The fiscal task manager of the register section: every task sent to a
// register and every task still waiting in the queue for its register,
// newest first, at most one of them expanded; "Повторить" is passed up to the
// host, and so is "Отменить" once the person gave the reason the task's
// journal row keeps (an empty reason is refused here).
Rectangle {
    id: root

    required property var model
    readonly property alias listView: _list
    readonly property alias cancelDialog: _cancelDialog

    signal backClicked()
    signal repeatTaskClicked(string uuid)
    signal cancelTaskClicked(string uuid, string reason)

    // Asks for the reason to cancel the queued task with the uuid.
    function askCancel(uuid) {
        _cancelDialog.uuid = uuid
        _reason.text = ""
        _reason.isError = false
        _cancelDialog.open()
    }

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
            onCancelClicked: function (uuid) { root.askCancel(uuid) }
        }
    }

    Dialog {
        id: _cancelDialog
        objectName: "taskManager.cancelDialog"

        property string uuid: ""

        function accept() {
            if (_reason.isEmpty) {
                _reason.isError = true
                return
            }
            const reason = _reason.text.trim()
            _cancelDialog.close()
            root.cancelTaskClicked(_cancelDialog.uuid, reason)
        }

        parent: T.Overlay.overlay
        x: parent ? (parent.width - width) / 2 : 0
        y: parent ? (parent.height - height) / 2 : 0
        width: parent ? Math.min(DpiSettings.scaling(420), parent.width - DpiSettings.scaling(16)) : DpiSettings.scaling(420)
        height: _cancelContent.implicitHeight
        padding: 0
        modal: true
        dim: true
        closePolicy: Popup.CloseOnEscape
        enter: null
        exit: null
        background: Item {}

        T.Overlay.modal: Rectangle {
            color: "#AA000000"
        }

        contentItem: Column {
            id: _cancelContent
            width: _cancelDialog.width

            Rectangle {
                id: _cancelCard
                width: _cancelDialog.width
                height: _cancelColumn.height + DpiSettings.scaling(48)
                radius: DpiSettings.scaling(12)
                color: Theme.colorBackgroundPrimary

                Column {
                    id: _cancelColumn
                    x: DpiSettings.scaling(24)
                    y: DpiSettings.scaling(24)
                    width: _cancelCard.width - DpiSettings.scaling(48)
                    spacing: DpiSettings.scaling(16)

                    Label {
                        objectName: "cancelTitle"
                        width: _cancelColumn.width
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.WordWrap
                        font.pixelSize: DpiSettings.scaling(18)
                        font.bold: true
                        color: Theme.colorTextPrimary
                        text: qsTr("Отменить задание")
                        textFormat: Text.PlainText
                    }
                    Label {
                        width: _cancelColumn.width
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.WordWrap
                        font.pixelSize: DpiSettings.scaling(14)
                        color: Theme.colorTextPrimary
                        text: qsTr("Задание не будет отправлено в ККТ. Причина отмены останется в журнале.")
                        textFormat: Text.PlainText
                    }
                    VLTextInput {
                        id: _reason
                        objectName: "cancelReason"
                        width: _cancelColumn.width
                        placeholderText: qsTr("Причина отмены")
                        footerText: qsTr("Укажите причину отмены")
                        backgroundColor: Theme.colorBackgroundSecondary
                    }
                }
            }

            DialogFooter {
                objectName: "cancelFooter"
                width: _cancelDialog.width
                acceptText: qsTr("Отменить задание")
                rejectText: qsTr("Назад")
                onAccepted: _cancelDialog.accept()
                onRejected: _cancelDialog.close()
            }
        }
    }
}
