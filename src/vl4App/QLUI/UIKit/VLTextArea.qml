import QtQuick
import QtQuick.Controls.Basic
import vl4App

// Multi-line text area under an optional header line.
Column {
    id: root

    property string headerText: ""
    property color headerTextColor: Theme.colorTextSecondary
    property real areaHeight: DpiSettings.scaling(232)
    property color areaColor: Theme.colorBackgroundSecondary
    property color areaTextColor: Theme.colorTextSecondary
    property string placeholderText: ""
    property alias text: _area.text
    property alias textArea: _area
    property alias headerLabel: _header

    function clearArea() {
        _area.clear()
    }

    width: DpiSettings.scaling(289)
    spacing: 0

    Label {
        id: _header
        width: root.width
        height: root.headerText.trim() === "" ? 0 : DpiSettings.scaling(24)
        visible: height > 0
        verticalAlignment: Text.AlignVCenter
        font.pixelSize: DpiSettings.scaling(16)
        elide: Text.ElideMiddle
        color: root.headerTextColor
        text: root.headerText
        textFormat: Text.PlainText
    }

    TextArea {
        id: _area
        width: root.width
        height: root.areaHeight
        textFormat: TextEdit.PlainText
        font.pixelSize: DpiSettings.scaling(14)
        color: root.areaTextColor
        wrapMode: TextEdit.WrapAtWordBoundaryOrAnywhere
        placeholderText: root.placeholderText
        placeholderTextColor: Theme.colorTextSecondary
        selectionColor: Qt.rgba(Theme.colorBrand.r, Theme.colorBrand.g, Theme.colorBrand.b, 0.2)
        selectedTextColor: Theme.colorTextPrimary

        background: Rectangle {
            radius: DpiSettings.scaling(12)
            color: root.areaColor
        }
    }
}
