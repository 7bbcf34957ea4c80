import QtQuick
import QtQuick.Controls.Basic
import vl4App

// Footer with the support phone number and, where the embedder wants it, an
// exit icon (the embedder decides what exiting means).
Footer {
    id: root

    property string phone: ""
    property bool isLogoutVisible: false

    signal exitClicked()

    width: parent ? parent.width : 0
    height: DpiSettings.scaling(104)

    Label {
        objectName: "phoneCaption"
        x: DpiSettings.scaling(24)
        y: DpiSettings.scaling(24)
        font.pixelSize: DpiSettings.scaling(14)
        font.weight: 400
        color: Theme.colorTextSecondary
        text: qsTr("Телефон поддержки")
        textFormat: Text.PlainText
    }

    Label {
        objectName: "phoneNumber"
        x: DpiSettings.scaling(24)
        y: DpiSettings.scaling(52)
        width: root.width - DpiSettings.scaling(96)
        elide: Text.ElideRight
        font.pixelSize: DpiSettings.scaling(24)
        font.weight: Font.DemiBold
        color: Theme.colorTextPrimary
        text: root.phone
        textFormat: Text.PlainText
    }

    Image {
        objectName: "exitIcon"
        width: DpiSettings.scaling(24)
        height: DpiSettings.scaling(24)
        x: root.width - width - DpiSettings.scaling(24)
        y: (root.height - height) / 2
        source: "qrc:/icons/logout-gray.svg"
        visible: root.isLogoutVisible

        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: root.exitClicked()
        }
    }
}
