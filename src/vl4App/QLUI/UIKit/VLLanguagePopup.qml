import QtQuick
import QtQuick.Controls.Basic
import vl4App

// Small list from which the layout language of the on-screen keyboard is
// picked; reports the picked line's code and leaves closing to its owner.
Popup {
    id: root

    required property var model

    signal clicked(string code)

    width: DpiSettings.scaling(150)
    height: Math.min(width, _column.height)
    padding: 0
    modal: false
    dim: false
    closePolicy: Popup.CloseOnPressOutsideParent

    background: Rectangle {
        color: "#353535"
        radius: 8
    }

    contentItem: Flickable {
        objectName: "languageFlickable"
        clip: true
        contentWidth: width
        contentHeight: _column.height
        interactive: contentHeight > height
        boundsBehavior: Flickable.StopAtBounds

        Column {
            id: _column
            width: root.width

            Repeater {
                model: root.model

                delegate: Label {
                    required property var modelData

                    width: root.width
                    height: DpiSettings.scaling(25)
                    leftPadding: DpiSettings.scaling(8)
                    verticalAlignment: Text.AlignVCenter
                    color: _lineArea.pressed ? "#4389CB" : "#FFFFFF"
                    text: modelData && modelData.title !== undefined ? String(modelData.title) : ""
                    textFormat: Text.PlainText

                    MouseArea {
                        id: _lineArea
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        onClicked: root.clicked(modelData && modelData.code !== undefined ? String(modelData.code) : "")
                    }
                }
            }
        }
    }
}
