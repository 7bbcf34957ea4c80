import QtQuick
import QtQuick.Controls.Basic
import vl4App

// One receipt item as a card of the receipt-items screen: the order header,
// quantity and name, the recipe book, the recipe-change chips, the comment,
// the cancel mark and the button that moves the item to its next status. The
// card decides nothing: it reports taps and the screen acts.
Rectangle {
    id: root

    property string uuid: ""
    property int delegateNumber: 0
    property var receiptItemNumber
    property var receiptItemTimeStart
    property var receiptItemTable
    property var receiptItemHall
    property bool isDelivery: false
    property var personFirstName
    property var personLastName
    property var inWorkTime
    property var receiptItemName
    property real receiptItemCount: 0
    property int personsCount: 0
    property bool isCanceled: false
    property string status: ""
    readonly property bool isCoocking: status === "preparing"
    property bool isSelected: false
    property bool isToolTipsOpened: false
    property bool isHasRecipe: false
    property bool isVisible: false
    property var recipeChange: []
    property var comment
    property var menuImage
    property var menuIcon
    property var measurement
    property var receiptUuid
    property var menuId

    readonly property string commentText: comment === undefined || comment === null ? "" : String(comment)
    readonly property int chipCount: _chips.count
    // Whether nextItemRecipeChange() and prevItemRecipeChange() would move
    // the chip strip: a chip after the one at its start, or one before it.
    readonly property bool canStepRecipeChangeNext: _chips.currentIndex + 1 < _chips.count
    readonly property bool canStepRecipeChangePrev: _chips.currentIndex > 0

    signal delegateClicked()
    signal enterClicked()
    signal recipeClicked()
    signal commentClicked()

    function _s(value) {
        return DpiSettings.scaling(value)
    }

    function _filled(value) {
        return value !== undefined && value !== null && String(value) !== ""
    }

    function _elapsed() {
        return (!isCanceled && _filled(inWorkTime)) ? Utils.getTimePeriod(inWorkTime) : "00:00"
    }

    function nextItemRecipeChange() {
        const index = _chips.currentIndex + 1
        if (index >= _chips.count)
            return
        _chips.positionViewAtIndex(index, ListView.Beginning)
        _chips.currentIndex = index
    }

    function prevItemRecipeChange() {
        let index = _chips.currentIndex - 1
        if (index <= 0)
            index = 0
        if (index >= _chips.count)
            return
        _chips.positionViewAtIndex(index, ListView.Beginning)
        _chips.currentIndex = index
    }

    function _updateToolTips() {
        if (isVisible && isToolTipsOpened) {
            _numberTip.open()
            _enterTip.open()
        } else {
            _numberTip.close()
            _enterTip.close()
        }
    }

    onIsVisibleChanged: {
        if (isVisible && isToolTipsOpened)
            _updateToolTips()
        else if (!isVisible)
            _updateToolTips()
    }
    onIsToolTipsOpenedChanged: {
        if (isVisible)
            _updateToolTips()
    }

    radius: _s(12)
    color: Theme.colorBackgroundBasic
    border.width: isSelected ? _s(2) : 0
    border.color: Theme.colorBrand

    Component.onCompleted: {
        _header.inWorkTime = _elapsed()
        _timer.start()
        if (isVisible && isToolTipsOpened)
            _updateToolTips()
    }

    Timer {
        id: _timer
        interval: 1000
        repeat: true
        onTriggered: {
            if (!root.isCanceled)
                _header.inWorkTime = root._elapsed()
        }
    }

    VLToolTip {
        id: _numberTip
        objectName: "numberToolTip"
        x: (root.width - width) / 2
        y: -height / 2
        toolTipText: String(root.delegateNumber)
    }

    VLToolTip {
        id: _enterTip
        objectName: "enterToolTip"
        width: root._s(51)
        height: root._s(24)
        x: (root.width - width) / 2
        y: _statusButton.y - height / 2
        toolTipText: "Enter"
    }

    OrderDelegateHeader {
        id: _header
        objectName: "receiptItemHeader"
        x: root._s(12)
        y: root._s(12)
        width: root.width - root._s(24)
        delegateNumber: root.delegateNumber
        orderNumber: root._filled(root.receiptItemNumber) ? root.receiptItemNumber : 0
        orderTimeStart: (!root.isCanceled && root._filled(root.receiptItemTimeStart)) ? root.receiptItemTimeStart : "00:00"
        orderTable: root.receiptItemTable === undefined || root.receiptItemTable === null ? "" : root.receiptItemTable
        orderHall: root.receiptItemHall === undefined || root.receiptItemHall === null ? "" : root.receiptItemHall
        isDelivery: root.isDelivery
        waiterName: root._filled(root.personFirstName) && root._filled(root.personLastName)
                    ? String(root.personFirstName) + " " + String(root.personLastName) : ""
        personsCount: root.personsCount ? root.personsCount : 0
        comment: ""
        waiterRightInset: root.isCanceled ? _cancelMark.width + root._s(8) : 0
    }

    Row {
        id: _cancelMark
        objectName: "cancelMark"
        x: root.width - width - root._s(12)
        y: root._s(40)
        height: root._s(20)
        spacing: root._s(4)
        visible: root.isCanceled

        Image {
            y: root._s(2)
            width: root._s(16)
            height: root._s(16)
            sourceSize.width: width
            sourceSize.height: height
            source: "qrc:/icons/attention-red.svg"
        }

        Text {
            height: parent.height
            verticalAlignment: Text.AlignVCenter
            text: qsTr("Отмена")
            textFormat: Text.PlainText
            font.pixelSize: root._s(14)
            color: Theme.colorRed
        }
    }

    Rectangle {
        id: _panel
        x: root._s(12)
        y: root._s(68)
        width: root.width - root._s(24)
        height: Math.max(0, root.height - root._s(122))
        radius: root._s(8)
        color: Theme.colorBackgroundMain
        clip: true

        // The comment (often an allergy) is read in full: when the panel has
        // no room for it under a two-line name, the name keeps one line, and
        // a comment that still does not fit is set smaller.
        readonly property real _nameLineHeight: _nameMetrics.height
        readonly property real _chipsHeight: _chips.visible ? _chips.height + _details.spacing : 0
        readonly property real _commentNeed: root.commentText.length > 0 ? _commentFull.implicitHeight + root._s(8) : 0
        readonly property bool nameGivesWay: root.commentText.length > 0 && _nameFull.lineCount > 1
                                             && _commentNeed > height - root._s(8 + 8 + 8) - _chipsHeight
                                                               - Math.max(root._s(24), 2 * _nameLineHeight)

        FontMetrics {
            id: _nameMetrics
            font: _name.font
        }

        // The whole name at the name's width: how many lines it wants.
        Text {
            id: _nameFull
            visible: false
            width: _name.width
            text: _name.text
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            padding: 0
            font: _name.font
        }

        Item {
            id: _titleLine
            x: root._s(8)
            y: root._s(8)
            width: _panel.width - root._s(16)
            // A long name wraps to two lines and is cut at its end after
            // them; the line grows with it and pushes what follows down.
            height: Math.max(root._s(24), _name.height)

            Row {
                spacing: root._s(4)
                height: parent.height

                // A longer quantity or unit ("2 portion") widens the badge.
                Rectangle {
                    id: _quantityBox
                    objectName: "quantityBox"
                    width: Math.max(root._s(42), _quantityText.implicitWidth + root._s(8))
                    height: root._s(24)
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
                        text: "%1 %2".arg(Utils.formatQuantity(root.receiptItemCount)).arg(root._filled(root.measurement) ? String(root.measurement) : "")
                        textFormat: Text.PlainText
                        font.pixelSize: root._s(12)
                        font.weight: Font.DemiBold
                        color: Theme.colorTextPrimary
                    }
                }

                Text {
                    id: _name
                    objectName: "itemName"
                    // One line when the comment needs the second one.
                    readonly property bool shortened: _panel.nameGivesWay
                    // What a wider badge leaves, and never under the book icon.
                    width: Math.max(0, _titleLine.width - _quantityBox.width - root._s(4)
                                       - (root.isHasRecipe ? root._s(24 + 4) : 0))
                    height: Math.max(root._s(24), implicitHeight)
                    verticalAlignment: Text.AlignVCenter
                    padding: 0
                    text: root._filled(root.receiptItemName) ? String(root.receiptItemName) : ""
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    maximumLineCount: shortened ? 1 : 2
                    elide: Text.ElideRight
                    font.pixelSize: root._s(16)
                    color: Theme.colorTextPrimary
                }
            }

            Image {
                objectName: "recipeBook"
                x: _titleLine.width - width
                width: root._s(24)
                height: _titleLine.height
                fillMode: Image.PreserveAspectFit
                sourceSize.width: width
                sourceSize.height: height
                visible: root.isHasRecipe
                source: Theme.isDark ? "qrc:/icons/book-white.svg" : "qrc:/icons/book-gray.svg"

                MouseArea {
                    objectName: "recipeBookArea"
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    enabled: root.isHasRecipe
                    onClicked: root.recipeClicked()
                }
            }
        }

        Column {
            id: _details
            x: root._s(8)
            y: _titleLine.y + _titleLine.height + root._s(8)
            width: _panel.width - root._s(16)
            spacing: root._s(8)

            ListView {
                id: _chips
                objectName: "recipeChips"
                width: parent.width
                height: root._s(20)
                orientation: ListView.Horizontal
                clip: true
                spacing: root._s(4)
                visible: count > 0
                model: root.recipeChange
                highlightRangeMode: ListView.StrictlyEnforceRange
                preferredHighlightBegin: 0
                preferredHighlightEnd: 0
                interactive: contentWidth > width

                delegate: Rectangle {
                    required property var nameRole
                    required property var quantityRole
                    width: _chipText.contentWidth + root._s(16)
                    height: root._s(20)
                    radius: root._s(32)
                    color: Theme.colorBackgroundAdditive

                    Text {
                        id: _chipText
                        anchors.centerIn: parent
                        text: String(nameRole) + " x" + Utils.formatQuantity(quantityRole)
                        textFormat: Text.PlainText
                        font.pixelSize: root._s(12)
                        color: Theme.colorTextPrimary
                    }
                }
            }

            // The comment wrapped, in full; set smaller when the panel has
            // less room than it needs. Only a comment too long for the
            // smallest size is cut, and then it opens in full on a tap.
            Item {
                id: _commentBubble
                objectName: "commentBubble"
                readonly property real room: _panel.height - _details.y - root._s(8)
                                             - (_chips.visible ? _chips.height + _details.spacing : 0)
                readonly property bool isCut: _commentText.truncated
                width: Math.min(parent.width, _commentMetrics.advanceWidth + root._s(8))
                height: Math.max(0, Math.min(_panel._commentNeed, room))
                visible: root.commentText.length > 0

                // The whole comment laid out at the same width: its height.
                Text {
                    id: _commentFull
                    visible: false
                    width: _commentText.width
                    text: root.commentText
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font: _commentText.font
                }

                TextMetrics {
                    id: _commentMetrics
                    font: _commentText.font
                    text: root.commentText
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
                    objectName: "commentText"
                    x: root._s(4)
                    y: root._s(4)
                    width: _details.width - root._s(8)
                    height: Math.max(0, parent.height - root._s(8))
                    verticalAlignment: Text.AlignVCenter
                    text: root.commentText
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    elide: Text.ElideRight
                    fontSizeMode: Text.Fit
                    minimumPixelSize: root._s(9)
                    font.pixelSize: root._s(12)
                    color: Theme.colorTextPrimary
                }
            }
        }
    }

    MouseArea {
        objectName: "commentArea"
        x: _panel.x + _details.x + _commentBubble.x
        y: _panel.y + _details.y + _commentBubble.y
        width: _commentBubble.width
        height: _commentBubble.height
        z: 101
        visible: _commentBubble.visible && _commentBubble.isCut
        cursorShape: Qt.PointingHandCursor
        onClicked: root.commentClicked()
    }

    TextButton {
        id: _statusButton
        objectName: "statusButton"
        x: root._s(12)
        y: root.height - height - root._s(12)
        width: root.width - root._s(24)
        size: "xs"
        type: root.isCoocking ? "secondary" : "primary"
        text: root.isCoocking ? qsTr("Завершить") : qsTr("Готовить")
        enabled: !root.isCanceled
        onClicked: root.enterClicked()
    }

    MouseArea {
        objectName: "selectArea"
        anchors.fill: parent
        z: 100
        visible: !root.isSelected
        enabled: !root.isSelected
        cursorShape: Qt.PointingHandCursor
        onClicked: root.delegateClicked()
    }
}
