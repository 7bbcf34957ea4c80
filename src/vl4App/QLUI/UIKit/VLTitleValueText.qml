import QtQuick
import QtQuick.Controls.Basic
import vl4App

// A caption ("title:") above a value.
Column {
    id: root

    required property string title
    required property string value
    property int valuePixelSize: DpiSettings.scaling(16)
    property int titlePixelSize: DpiSettings.scaling(14)
    property int valueWeight: Font.Medium
    property int titleWeight: Font.Normal

    spacing: DpiSettings.scaling(4)

    Label {
        objectName: "titleLabel"
        font.pixelSize: root.titlePixelSize
        font.weight: root.titleWeight
        color: Theme.colorTextSecondary
        textFormat: Text.PlainText
        text: qsTr("%1:").arg(root.title)
    }

    Label {
        objectName: "valueLabel"
        font.pixelSize: root.valuePixelSize
        font.weight: root.valueWeight
        color: Theme.colorTextPrimary
        textFormat: Text.PlainText
        text: root.value
    }
}
