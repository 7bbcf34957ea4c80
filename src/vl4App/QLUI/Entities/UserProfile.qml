import QtQuick
import QtQuick.Controls.Basic
import vl4App

// The signed-in user in the header: initials avatar, full name and role, and
// the arrow that marks the opener of the user menu.
Rectangle {
    id: root

    required property string firstname
    required property string lastname
    required property string post

    readonly property bool isTextVisible: _nameLabel.implicitWidth < root.width

    signal clicked(var mouse)

    width: DpiSettings.scaling(274)
    height: DpiSettings.scaling(64)
    color: Theme.colorBackgroundBasic
    radius: DpiSettings.scaling(12)

    WaiterAvatar {
        objectName: "userAvatar"
        x: DpiSettings.scaling(12)
        y: DpiSettings.scaling(12)
        width: DpiSettings.scaling(40)
        height: DpiSettings.scaling(40)
        firstname: root.firstname
        lastname: root.lastname
    }

    Column {
        objectName: "userTextColumn"
        x: DpiSettings.scaling(64)
        anchors.verticalCenter: parent.verticalCenter
        spacing: DpiSettings.scaling(2)
        visible: root.isTextVisible

        Label {
            id: _nameLabel
            objectName: "userName"
            width: DpiSettings.scaling(162)
            elide: Text.ElideRight
            font.pixelSize: DpiSettings.scaling(14)
            font.weight: Font.DemiBold
            color: Theme.colorTextPrimary
            text: root.firstname + " " + root.lastname
            textFormat: Text.PlainText
        }

        Label {
            objectName: "userPost"
            width: DpiSettings.scaling(162)
            elide: Text.ElideRight
            font.pixelSize: DpiSettings.scaling(12)
            color: Theme.colorTextSecondary
            text: root.post
            textFormat: Text.PlainText
        }
    }

    Image {
        x: root.width - width - DpiSettings.scaling(12)
        anchors.verticalCenter: parent.verticalCenter
        width: DpiSettings.scaling(24)
        height: DpiSettings.scaling(24)
        source: "qrc:/icons/arrow-down-blue.svg"
    }

    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: (mouse) => root.clicked(mouse)
    }
}
