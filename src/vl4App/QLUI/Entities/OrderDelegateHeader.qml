import QtQuick
import vl4App

// Head block of every card that belongs to an order: the card's number, the
// order type, the order number with its opening time, table and hall (or the
// persons of a delivery), the stopwatch with the time in work, the waiter and
// the order comment. It only shows what its embedder binds.
Column {
    id: root

    property var delegateNumber
    property var orderNumber
    property var orderTimeStart
    property var orderTable
    property var orderHall
    property bool isDelivery: false
    property var waiterName
    property var inWorkTime
    property int personsCount: 2
    property string comment: ""
    // Room the embedder keeps at the right of the waiter line (a mark of its
    // own drawn there).
    property real waiterRightInset: 0

    function _s(value) {
        return DpiSettings.scaling(value)
    }

    function _text(value) {
        return value === undefined || value === null ? "" : String(value)
    }

    spacing: _s(4)

    // First line: number, type, order number and time, place, stopwatch.
    Item {
        id: _firstLine
        objectName: "headerFirstLine"
        width: root.width
        height: root._s(24)

        // The opening time is shown while the whole table name still fits
        // after it, left of the stopwatch (from the texts' own widths).
        readonly property real _lead: root._s(24 + 8 + 18 + 8)
        readonly property real _withTime: Math.max(root._s(76), Math.max(root._s(39), _orderNumber.implicitWidth)
                                                   + root._s(4) + Math.max(root._s(36), _openTime.implicitWidth))
        readonly property bool timeFits: root.isDelivery || !_tableLabel.visible
                                         || _lead + _withTime + root._s(8) + _tableLabel.implicitWidth
                                            <= _stopwatch.x - root._s(8)

        Row {
            spacing: root._s(8)
            height: parent.height

            Rectangle {
                width: root._s(24)
                height: root._s(24)
                radius: root._s(4)
                color: Theme.colorBackgroundMain

                Text {
                    objectName: "headerNumber"
                    anchors.centerIn: parent
                    text: root.delegateNumber ? String(root.delegateNumber) : "0"
                    textFormat: Text.PlainText
                    font.pixelSize: root._s(12)
                    font.bold: true
                    color: Theme.colorTextPrimary
                }
            }

            Image {
                objectName: "headerTypeIcon"
                y: root._s(3)
                width: root._s(18)
                height: root._s(18)
                sourceSize.width: width
                sourceSize.height: height
                source: root.isDelivery ? "qrc:/icons/fastdelivery-gray.svg" : "qrc:/icons/cafe-gray.svg"
            }

            // The number and the time keep their own widths; longer texts
            // widen their boxes instead of running into each other. The
            // opening time gives way to the table number on a narrow card.
            Row {
                id: _numberTime
                objectName: "headerNumberTime"
                y: root._s(2)
                width: _openTime.visible ? Math.max(root._s(76), implicitWidth) : implicitWidth
                height: _firstLine.height - root._s(4)
                spacing: root._s(4)

                Text {
                    id: _orderNumber
                    objectName: "headerOrderNumber"
                    width: Math.max(root._s(39), implicitWidth)
                    height: root._s(18)
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    text: "#" + root._text(root.orderNumber)
                    textFormat: Text.PlainText
                    font.pixelSize: root._s(14)
                    font.weight: Font.DemiBold
                    color: Theme.colorTextPrimary
                }

                Text {
                    id: _openTime
                    objectName: "headerOpenTime"
                    visible: _firstLine.timeFits
                    width: Math.max(root._s(36), implicitWidth)
                    height: parent.height
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    text: Utils.getTime(root.orderTimeStart)
                    textFormat: Text.PlainText
                    font.pixelSize: root._s(14)
                    color: Theme.colorTextSecondary
                }
            }

            // Dine-in: table and hall. The block may grow up to the stopwatch
            // when its texts need it. The table is never cut (its number
            // tells the cook where the dish goes): the hall takes what is
            // left, is cut when the line is full and goes when nothing is.
            Row {
                id: _placeBlock
                objectName: "headerPlaceBlock"
                y: root._s(2)
                width: Math.max(_tableLabel.visible ? _tableWidth : 0,
                                Math.min(_placeRoom, Math.max(root._s(141), _placeNatural)))
                height: _firstLine.height - root._s(4)
                spacing: root._s(4)
                visible: !root.isDelivery

                // Room up to the stopwatch box (a row gap before it), and what
                // both texts need.
                readonly property real _placeRoom: _stopwatch.x - root._s(8) - x
                readonly property real _placeNatural: _tableLabel.visible && _hallLabel.visible
                                                      ? _tableLabel.implicitWidth + spacing + _hallLabel.implicitWidth
                                                      : Math.max(_tableLabel.implicitWidth, _hallLabel.implicitWidth)
                // The table keeps its whole name; the hall is cut first.
                readonly property real _tableWidth: Math.max(Math.min(root._s(50), _placeRoom), _tableLabel.implicitWidth)
                // Less than this for the hall and it is left out, not cut to
                // an ellipsis.
                readonly property real _hallRoom: _placeRoom - spacing - _tableWidth
                readonly property bool _hallFits: !_tableLabel.visible || _hallRoom >= root._s(32)

                Text {
                    id: _tableLabel
                    objectName: "headerTable"
                    width: _hallLabel.visible ? _placeBlock._tableWidth : _placeBlock.width
                    height: root._s(18)
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    text: root.orderTable ? qsTr("%1 стол").arg(String(root.orderTable)) : ""
                    textFormat: Text.PlainText
                    font.pixelSize: root._s(14)
                    font.weight: Font.DemiBold
                    color: Theme.colorTextPrimary
                    visible: text.length > 0
                }

                Text {
                    id: _hallLabel
                    objectName: "headerHall"
                    width: _tableLabel.visible
                           ? Math.max(0, Math.min(Math.max(root._s(108), implicitWidth),
                                                  _placeBlock._placeRoom - _placeBlock.spacing - _tableLabel.width))
                           : _placeBlock.width
                    height: _placeBlock.height
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    text: root._text(root.orderHall)
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font.pixelSize: root._s(14)
                    color: Theme.colorTextSecondary
                    visible: text.length > 0 && _placeBlock._hallFits
                }
            }

            // Delivery: the number of persons.
            Row {
                objectName: "headerDeliveryBlock"
                y: root._s(2)
                width: root._s(141)
                height: _firstLine.height - root._s(4)
                spacing: root._s(4)
                visible: root.isDelivery

                Rectangle {
                    width: root._s(20)
                    height: root._s(20)
                    radius: width / root._s(2)
                    color: Theme.colorBrand

                    Text {
                        objectName: "headerPersons"
                        anchors.centerIn: parent
                        text: String(root.personsCount)
                        textFormat: Text.PlainText
                        font.pixelSize: root._s(12)
                        font.bold: true
                        color: Theme.colorTextButton
                    }
                }

                Text {
                    width: root._s(59)
                    height: parent.height
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    text: qsTr("персоны")
                    textFormat: Text.PlainText
                    font.pixelSize: root._s(14)
                    color: Theme.colorTextSecondary
                }
            }
        }

        // Stopwatch with the time in work.
        Rectangle {
            id: _stopwatch
            x: _firstLine.width - width
            // Hours widen the box to the left, clear of its icon.
            width: Math.max(root._s(84), _inWorkText.implicitWidth + root._s(14.5 + 12 + 4 + 14.5))
            height: _firstLine.height
            radius: root._s(4)
            color: Theme.colorBackgroundMain

            Image {
                objectName: "headerStopwatchIcon"
                x: root._s(14.5)
                y: root._s(6)
                width: root._s(12)
                height: root._s(12)
                sourceSize.width: width
                sourceSize.height: height
                source: Theme.isDark ? "qrc:/icons/stopwatch-white.svg" : "qrc:/icons/stopwatch-gray.svg"
            }

            Text {
                id: _inWorkText
                objectName: "headerInWorkTime"
                x: _stopwatch.width - width - root._s(14.5)
                y: root._s(3)
                // Hours make the text longer: it grows to the left.
                width: Math.max(root._s(35), implicitWidth)
                height: root._s(18)
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                text: root.inWorkTime ? String(root.inWorkTime) : ""
                textFormat: Text.PlainText
                font.pixelSize: root._s(14)
                font.weight: Font.DemiBold
                color: Theme.colorTextPrimary
            }
        }
    }

    // Second line: the waiter (dine-in only).
    Row {
        objectName: "headerWaiterLine"
        height: root._s(20)
        spacing: root._s(8)
        visible: !root.isDelivery

        Image {
            y: root._s(2)
            width: root._s(16)
            height: root._s(16)
            sourceSize.width: width
            sourceSize.height: height
            source: "qrc:/icons/waiter-gray.svg"
        }

        Text {
            objectName: "headerWaiter"
            width: Math.max(0, root.width - root._s(16 + 8) - root.waiterRightInset)
            height: parent.height
            verticalAlignment: Text.AlignVCenter
            text: root._text(root.waiterName)
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font.pixelSize: root._s(14)
            color: Theme.colorTextPrimary
        }
    }

    // Third line: the order comment in a bubble, in full (it wraps).
    Item {
        objectName: "headerCommentBox"
        width: Math.min(root.width, _commentMetrics.advanceWidth + root._s(8))
        height: Math.max(root._s(24), _commentText.implicitHeight + root._s(8))
        visible: root.comment.length > 0

        TextMetrics {
            id: _commentMetrics
            font: _commentText.font
            text: root.comment
        }

        RoundedRectangle {
            anchors.fill: parent
            topLeftRadius: 0
            topRightRadius: root._s(8)
            bottomLeftRadius: root._s(8)
            bottomRightRadius: root._s(8)
            color: Theme.colorBackgroundFieldComment
            borderWidth: 1
            borderColor: Theme.colorBrand
        }

        Text {
            id: _commentText
            objectName: "headerComment"
            x: root._s(4)
            width: Math.max(0, parent.width - root._s(8))
            height: parent.height
            verticalAlignment: Text.AlignVCenter
            text: root.comment
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: root._s(12)
            color: Theme.colorTextPrimary
        }
    }
}
