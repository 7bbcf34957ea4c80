import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import vl4App

// The system's message dialog: an error or success icon, a title, a body and
// a button bar. It relays the buttons as accepted/rejected and never closes
// by itself; closing is always its owner's step.
Dialog {
    id: root

    property Item backgroundItem: T.ApplicationWindow.contentItem
    property string text: ""
    property string body: ""
    property string acceptText: qsTr("Продолжить")
    property bool visibleCancel: true
    property bool enableAccept: true
    property bool visibleFooter: true
    property bool isError: false

    function show(title, body, isError) {
        root.text = title === undefined || title === null ? "" : String(title)
        root.body = body === undefined || body === null ? "" : String(body)
        root.isError = isError === undefined ? true : isError
        root.open()
    }

    parent: T.Overlay.overlay
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? (parent.height - height) / 2 : 0
    width: parent ? Math.min(DpiSettings.scaling(384), parent.width - DpiSettings.scaling(16)) : DpiSettings.scaling(384)
    height: _content.implicitHeight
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

    contentItem: Column {
        id: _content
        width: root.width

        Rectangle {
            id: _card
            objectName: "statusCard"
            width: root.width
            height: _textColumn.height + DpiSettings.scaling(48)
            radius: DpiSettings.scaling(12)
            color: Theme.colorBackgroundPrimary

            Column {
                id: _textColumn
                x: DpiSettings.scaling(24)
                y: DpiSettings.scaling(24)
                width: _card.width - DpiSettings.scaling(48)
                spacing: DpiSettings.scaling(10)

                Image {
                    objectName: "statusIcon"
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: DpiSettings.scaling(32)
                    height: DpiSettings.scaling(32)
                    source: root.isError ? "qrc:/icons/attention-red.svg" : "qrc:/icons/attention-green.svg"
                }

                Item {
                    width: _textColumn.width
                    height: 1
                }

                Label {
                    objectName: "statusTitle"
                    width: _textColumn.width
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                    font.pixelSize: DpiSettings.scaling(18)
                    font.bold: true
                    color: Theme.colorTextPrimary
                    text: root.text
                    textFormat: Text.PlainText
                }

                Label {
                    objectName: "statusBody"
                    width: _textColumn.width
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                    font.pixelSize: DpiSettings.scaling(14)
                    color: Theme.colorTextPrimary
                    text: root.body
                    textFormat: Text.PlainText
                }
            }
        }

        DialogFooter {
            objectName: "statusFooter"
            width: root.width
            visible: root.visibleFooter
            acceptText: root.acceptText
            enableAccept: root.enableAccept
            visibleReject: root.visibleCancel
            fullWidthAccept: !root.visibleCancel
            onAccepted: root.accepted()
            onRejected: root.rejected()
        }
    }
}
