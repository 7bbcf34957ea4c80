import QtQuick
import vl4App

// One item card in a department column: quantity and unit, name, the time
// since the item was created, the cook's note, and its status pill or the
// cancelled mark.
Rectangle {
    id: root

    property real count: 0.0
    property string time: ""
    property string status: ""
    property string receiptItemName: ""
    property var receiptItemColor
    property color statusColor
    property var measurement
    property bool isDeleted: false
    property string comment: ""
    property string viewTime: "00:00"

    function _s(value) {
        return DpiSettings.scaling(value)
    }

    function _text(value) {
        return value === undefined || value === null ? "" : String(value)
    }

    implicitHeight: _content.height + _s(16)
    radius: _s(8)
    border.width: 0
    color: Theme.colorBackgroundMain

    Component.onCompleted: {
        if (time !== "")
            viewTime = Utils.getTimePeriod(time)
        _timer.start()
    }

    Timer {
        id: _timer
        interval: 1000
        repeat: !root.isDeleted
        onTriggered: root.viewTime = Utils.getTimePeriod(root.time)
    }

    RoundedRectangle {
        objectName: "departmentStripe"
        width: root._s(4)
        height: root.height
        topLeftRadius: root._s(8)
        bottomLeftRadius: root._s(8)
        color: root._text(root.receiptItemColor) !== "" ? root.receiptItemColor : Theme.colorBrand
    }

    Column {
        id: _content
        x: root._s(12)
        y: root._s(8)
        width: root.width - root._s(20)
        spacing: root._s(8)

        // Quantity, name and timer. A long name wraps to two lines and is
        // cut at its end after them; the line grows with it, so the row
        // below and the status pill stay clear.
        Item {
            id: _firstLine
            objectName: "firstLine"
            width: parent.width
            height: Math.max(root._s(20), _name.height)

            Rectangle {
                id: _quantityBox
                objectName: "quantityBox"
                // A longer quantity or unit ("2 portion") widens the box.
                width: Math.max(root._s(42), _quantityText.implicitWidth + root._s(8))
                height: root._s(20)
                radius: root._s(4)
                color: "transparent"
                border.width: 1
                border.color: Theme.colorIconSecondary

                Text {
                    id: _quantityText
                    objectName: "quantityText"
                    anchors.fill: parent
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    padding: 0
                    text: "%1 %2".arg(Utils.formatQuantity(root.count)).arg(root._text(root.measurement))
                    textFormat: Text.PlainText
                    font.pixelSize: root._s(12)
                    font.weight: Font.DemiBold
                    color: Theme.colorTextPrimary
                }
            }

            Text {
                id: _name
                objectName: "itemName"
                x: _quantityBox.width + root._s(4)
                width: Math.max(0, _timerBlock.x - root._s(8) - x)
                height: Math.max(root._s(20), implicitHeight)
                verticalAlignment: Text.AlignVCenter
                padding: 0
                text: root.receiptItemName
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                font.pixelSize: root._s(16)
                color: Theme.colorTextPrimary
            }

            // The clock sits left of the time; hours widen the block.
            Row {
                id: _timerBlock
                objectName: "timerBlock"
                x: _firstLine.width - width
                height: root._s(20)
                spacing: root._s(4)

                Image {
                    objectName: "clockIcon"
                    anchors.verticalCenter: parent.verticalCenter
                    width: root._s(12)
                    height: root._s(12)
                    sourceSize.width: width
                    sourceSize.height: height
                    source: Theme.isDark ? "qrc:/icons/clock-white.svg" : "qrc:/icons/clock-gray.svg"
                }

                Text {
                    objectName: "timeText"
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.max(root._s(31), implicitWidth)
                    height: root._s(16)
                    padding: 0
                    verticalAlignment: Text.AlignVCenter
                    text: root.isDeleted ? "00:00" : root.viewTime
                    textFormat: Text.PlainText
                    font.pixelSize: root._s(12)
                    font.bold: true
                    color: Theme.colorTextPrimary
                }
            }
        }

        // The note in full (it wraps) left of the status pill or the
        // cancelled mark: an allergy must be read on the card itself.
        Item {
            id: _bottomLine
            width: parent.width
            height: Math.max(root._s(20), _commentBox.visible ? _commentBox.height : 0)
            // The width the status pill or the cancelled mark takes.
            readonly property real statusWidth: root.isDeleted ? _cancelMark.width : _statusText.contentWidth + root._s(12)

            RoundedRectangle {
                id: _commentBox
                objectName: "commentBox"
                width: Math.min(_bottomLine.width - _bottomLine.statusWidth - root._s(8),
                                _commentMetrics.advanceWidth + root._s(8))
                height: _commentText.height + root._s(4)
                topLeftRadius: 0
                topRightRadius: root._s(8)
                bottomLeftRadius: root._s(8)
                bottomRightRadius: root._s(8)
                color: Theme.colorBackgroundFieldComment
                borderWidth: 1
                borderColor: Theme.colorBrand
                visible: root.comment.length > 0

                TextMetrics {
                    id: _commentMetrics
                    font: _commentText.font
                    text: root.comment
                }

                Text {
                    id: _commentText
                    objectName: "commentText"
                    x: root._s(4)
                    y: root._s(2)
                    width: Math.max(0, _commentBox.width - root._s(8))
                    text: root.comment
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font.pixelSize: root._s(12)
                    color: Theme.colorTextPrimary
                }
            }

            Rectangle {
                objectName: "statusPill"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                width: _statusText.contentWidth + root._s(12)
                height: root._s(16)
                radius: root._s(32)
                color: root.statusColor
                visible: !root.isDeleted

                Text {
                    id: _statusText
                    anchors.centerIn: parent
                    padding: 0
                    text: root.status
                    textFormat: Text.PlainText
                    font.pixelSize: root._s(10)
                    color: Theme.colorTextButton
                }
            }

            Row {
                id: _cancelMark
                objectName: "cancelMark"
                anchors.right: parent.right
                height: root._s(20)
                spacing: root._s(4)
                visible: root.isDeleted

                Image {
                    anchors.verticalCenter: parent.verticalCenter
                    width: root._s(16)
                    height: root._s(16)
                    sourceSize.width: width
                    sourceSize.height: height
                    source: "qrc:/icons/attention-red.svg"
                }

                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: qsTr("Отмена")
                    textFormat: Text.PlainText
                    font.pixelSize: root._s(14)
                    color: Theme.colorRed
                }
            }
        }
    }
}
