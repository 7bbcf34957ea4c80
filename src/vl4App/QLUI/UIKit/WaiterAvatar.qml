import QtQuick
import QtQuick.Controls.Basic
import vl4App

// Initials circle of a user, coloured by the name.
Rectangle {
    id: root

    required property string firstname
    required property string lastname
    property double fontSize: DpiSettings.scaling(18)

    width: DpiSettings.scaling(40)
    height: DpiSettings.scaling(40)
    radius: DpiSettings.scaling(20)
    color: Utils.colorByUsername(firstname + " " + lastname)

    Label {
        anchors.fill: parent
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        font.pixelSize: root.fontSize
        color: Theme.colorTextButton
        text: Utils.signByUsername(root.firstname, root.lastname)
        textFormat: Text.PlainText
    }
}
