import QtQuick
import QtQuick.Controls.Basic
import vl4App

// Entry of the VLComboBox popup list, highlighted in the brand colour under the pointer.
ItemDelegate {
    id: root

    required property int index
    property bool isCurrentIndex: false
    property color popupColor: Theme.colorBackgroundBasic

    width: ListView.view ? ListView.view.width : implicitWidth
    height: DpiSettings.scaling(48)
    padding: 0

    background: Rectangle {
        color: _hover.hovered ? Theme.colorBrand : root.popupColor
        opacity: (_hover.hovered && !root.isCurrentIndex) ? 0.5 : 1
    }

    contentItem: Label {
        leftPadding: DpiSettings.scaling(16)
        verticalAlignment: Text.AlignVCenter
        font.pixelSize: DpiSettings.scaling(16)
        color: Theme.colorTextPrimary
        elide: Text.ElideRight
        text: root.text
        textFormat: Text.PlainText
    }

    HoverHandler {
        id: _hover
        cursorShape: Qt.PointingHandCursor
    }
}
