import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

ApplicationWindow {
    id: window
    width: 1024
    height: 768
    visible: true
    title: Qt.application.name

    Component.onCompleted: appCore.setWindowSize(width, height, Screen.pixelDensity * 25.4, Screen.orientation)

    Connections {
        target: appCore
        function onError(title, message) {
            errorDialog.title = title
            errorText.text = message
            errorDialog.open()
        }
    }

    ColumnLayout {
        anchors.centerIn: parent
        spacing: 12

        Label {
            Layout.alignment: Qt.AlignHCenter
            text: Qt.application.name
            font.pixelSize: 36
            font.bold: true
        }
        Label {
            Layout.alignment: Qt.AlignHCenter
            text: qsTr("Version %1").arg(Qt.application.version)
            font.pixelSize: 18
        }
    }

    Dialog {
        id: errorDialog
        anchors.centerIn: parent
        modal: true
        standardButtons: Dialog.Ok
        Label {
            id: errorText
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
        }
    }
}
