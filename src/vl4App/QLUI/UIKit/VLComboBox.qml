import QtQuick
import QtQuick.Controls.Basic
import Qt5Compat.GraphicalEffects
import vl4App

// Drop-down list with a turning arrow, an optional red error border and a
// rounded popup list of limited height. The open list is drawn in the
// field's own colour inside a thin frame, so that it stands apart from the
// panel beneath also where no shadow is drawn (the software renderer).
ComboBox {
    id: root

    property string source: "qrc:/icons/arrow-down-gray.svg"
    property color backgroundColor: Theme.colorBackgroundSecondary
    property real popupHeight: DpiSettings.scaling(260)
    property bool isError: false
    // How an entry's text is shown; the model's own text is what is chosen
    // and reported (a form shows its stored option titles in the screen's
    // language this way).
    property var shownText: function (text) { return text }

    width: DpiSettings.scaling(289)
    height: DpiSettings.scaling(48)
    opacity: enabled ? 1 : 0.5

    delegate: VLComboBoxDelegate {
        required property var model

        width: ListView.view ? ListView.view.width : root.width
        popupColor: root.backgroundColor
        isCurrentIndex: index === root.currentIndex
        text: root.shownText(root.textRole
                             ? (Array.isArray(root.model) ? model.modelData[root.textRole] : model[root.textRole])
                             : model.modelData)
    }

    contentItem: Label {
        width: DpiSettings.scaling(233)
        height: root.height
        padding: DpiSettings.scaling(12)
        verticalAlignment: Text.AlignVCenter
        font.pixelSize: DpiSettings.scaling(16)
        color: Theme.colorTextPrimary
        elide: Text.ElideRight
        text: root.shownText(root.displayText)
        textFormat: Text.PlainText
    }

    indicator: Image {
        objectName: "comboArrow"
        x: root.width - DpiSettings.scaling(27)
        y: (root.height - height) / 2
        width: DpiSettings.scaling(20)
        height: DpiSettings.scaling(20)
        source: root.source
        mipmap: true
        autoTransform: true
        antialiasing: true
        rotation: root.down ? 180 : 0

        Behavior on rotation {
            NumberAnimation { duration: 150 }
        }
    }

    background: Rectangle {
        radius: DpiSettings.scaling(8)
        color: root.backgroundColor
        border.width: root.isError ? 1 : 0
        border.color: Theme.colorRed
    }

    popup: Popup {
        y: root.height + DpiSettings.scaling(4)
        width: root.width
        // The frame's width: the list is drawn inside it.
        padding: 1
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutsideParent

        contentItem: Item {
            implicitHeight: _list.height

            ListView {
                id: _list
                objectName: "comboList"
                width: parent.width
                height: Math.min(contentHeight + spacing, root.popupHeight)
                clip: true
                model: root.popup.visible ? root.delegateModel : null
                currentIndex: root.highlightedIndex
                // Rounded by a mask where shader effects are drawn (the
                // software renderer draws none; the list is clipped square
                // there). Not before the renderer is known: a popup's items
                // are in no window until it is first shown.
                layer.enabled: GraphicsInfo.api !== GraphicsInfo.Software && GraphicsInfo.api !== GraphicsInfo.Unknown
                layer.effect: OpacityMask {
                    maskSource: _mask
                }

                ScrollBar.vertical: ScrollBar {
                    policy: ScrollBar.AsNeeded
                }
            }

            Rectangle {
                id: _mask
                width: _list.width
                height: _list.height
                radius: DpiSettings.scaling(8)
                visible: false
            }
        }

        background: Item {
            // Made only where shader effects are drawn, once the renderer is
            // known: a shadow made and hidden still builds its blur's shaders,
            // which sets up OpenGL (the driver and its compiler) even under
            // the software renderer.
            Loader {
                objectName: "comboShadow"
                anchors.fill: _popupBackground
                active: GraphicsInfo.api !== GraphicsInfo.Software && GraphicsInfo.api !== GraphicsInfo.Unknown
                sourceComponent: DropShadow {
                    source: _popupBackground
                    radius: 8
                    samples: 17
                    color: "#80000000"
                    horizontalOffset: 0
                    verticalOffset: 0
                    transparentBorder: true
                }
            }

            Rectangle {
                id: _popupBackground
                objectName: "comboFrame"
                anchors.fill: parent
                radius: DpiSettings.scaling(8)
                color: root.backgroundColor
                border.width: 1
                border.color: Theme.colorIconSubsidiary
            }
        }
    }
}
