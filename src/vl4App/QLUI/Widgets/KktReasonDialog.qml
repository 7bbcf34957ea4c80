import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import vl4App

// A person's decision on one fiscal task of the task manager, taken with a
// reason that the task's journal row keeps: a title, what the decision does,
// the choices it offers (`choices`, above the reason), the reason and the
// footer (the host gives every text). "decided" is emitted only with a reason
// (an empty one marks the field) and once `ready` holds (until then an accept
// says `notReadyText` under the choices, in red); the host then closes it.
// The parts are named after `namePrefix` ("<prefix>Title", "<prefix>Reason",
// "<prefix>Footer", "<prefix>NotReady").
Dialog {
    id: root

    property string uuid: ""
    property string namePrefix: ""
    property string heading: ""
    property string description: ""
    property string reasonPlaceholder: ""
    property string acceptText: ""
    property string rejectText: ""
    property string reasonMissing: ""
    property bool ready: true
    property string notReadyText: ""
    // An accept was refused for a choice not made; a choice clears it.
    property bool notReadyShown: false
    onReadyChanged: if (ready) notReadyShown = false
    default property alias choices: _choices.data
    readonly property alias reason: _reason

    signal decided(string uuid, string reason)

    // Opens it for the task with the uuid, with an empty reason.
    function ask(taskUuid) {
        uuid = taskUuid
        _reason.text = ""
        _reason.isError = false
        notReadyShown = false
        open()
    }

    function accept() {
        // Both missing parts are told at once.
        notReadyShown = !ready
        _reason.isError = _reason.isEmpty
        if (_reason.isEmpty || !ready)
            return
        const given = _reason.text.trim()
        close()
        decided(uuid, given)
    }

    parent: T.Overlay.overlay
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? (parent.height - height) / 2 : 0
    width: parent ? Math.min(DpiSettings.scaling(420), parent.width - DpiSettings.scaling(16)) : DpiSettings.scaling(420)
    height: _content.implicitHeight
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
        id: _content
        width: root.width

        Rectangle {
            id: _card
            width: root.width
            height: _column.height + DpiSettings.scaling(48)
            radius: DpiSettings.scaling(12)
            color: Theme.colorBackgroundPrimary

            Column {
                id: _column
                x: DpiSettings.scaling(24)
                y: DpiSettings.scaling(24)
                width: _card.width - DpiSettings.scaling(48)
                spacing: DpiSettings.scaling(16)

                Label {
                    objectName: root.namePrefix + "Title"
                    width: _column.width
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                    font.pixelSize: DpiSettings.scaling(18)
                    font.bold: true
                    color: Theme.colorTextPrimary
                    text: root.heading
                    textFormat: Text.PlainText
                }
                Label {
                    width: _column.width
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                    font.pixelSize: DpiSettings.scaling(14)
                    color: Theme.colorTextPrimary
                    text: root.description
                    textFormat: Text.PlainText
                }
                Column {
                    id: _choices
                    width: _column.width
                    visible: children.length > 0
                }
                Label {
                    objectName: root.namePrefix + "NotReady"
                    width: _column.width
                    visible: root.notReadyShown && root.notReadyText !== ""
                    wrapMode: Text.WordWrap
                    font.pixelSize: DpiSettings.scaling(14)
                    color: Theme.colorRed
                    text: root.notReadyText
                    textFormat: Text.PlainText
                }
                VLTextInput {
                    id: _reason
                    objectName: root.namePrefix + "Reason"
                    width: _column.width
                    placeholderText: root.reasonPlaceholder
                    footerText: root.reasonMissing
                    backgroundColor: Theme.colorBackgroundSecondary
                }
            }
        }

        DialogFooter {
            objectName: root.namePrefix + "Footer"
            width: root.width
            acceptText: root.acceptText
            rejectText: root.rejectText
            onAccepted: root.accept()
            onRejected: root.close()
        }
    }
}
