import QtQuick
import QtQuick.Controls.Basic
import vl4App

// The technological card of one receipt item: its picture (or initials),
// name, comment and recipe changes, then one recipe block per row of the
// recipe list. Plus and minus scroll, Backspace goes back.
IPage {
    id: root

    // The application core (context property "appCore"); tests hand in a
    // stand-in with the same members.
    property var core: typeof appCore !== "undefined" ? appCore : null
    readonly property var recipesModel: core && core.recipepage ? core.recipepage.recipeWithRecipeChangeModel : null

    property string headerTitle: qsTr("Технологическая карта")
    property url receiptItemImage: ""
    property string receiptItemName: ""
    property string receiptItemComment: ""
    property var recipeChangeModel: []

    readonly property alias flickable: _scroll

    signal backClicked()

    function _s(value) {
        return DpiSettings.scaling(value)
    }

    // Plus and minus stop at the ends of the content.
    function _scrollTo(y) {
        y = Math.max(0, Math.min(y, _scroll.contentHeight - _scroll.height))
        _scrollAnimation.stop()
        _scrollAnimation.from = _scroll.contentY
        _scrollAnimation.to = y
        _scrollAnimation.start()
    }

    function _scrollTarget() {
        return _scrollAnimation.running ? _scrollAnimation.to : _scroll.contentY
    }

    isScrollPageVisible: false
    keyPlusPressed: function () {
        root._scrollTo(root._scrollTarget() + root._s(100))
    }
    keyMinusPressed: function () {
        root._scrollTo(root._scrollTarget() - root._s(100))
    }
    backSpaceToClosePressed: function () {
        root.backClicked()
    }

    StackView.onActivating: root._scrollTo(0)

    Rectangle {
        id: _panel
        x: root._s(8)
        y: root._s(88)
        width: root.width - root._s(16)
        height: Math.max(0, root.height - y)
        radius: root._s(12)
        color: Theme.colorBackgroundBasic

        Flickable {
            id: _scroll
            objectName: "recipeScroll"
            x: root._s(20)
            y: root._s(20)
            width: _panel.width - root._s(40)
            height: _panel.height
            contentWidth: width
            contentHeight: _column.height + root._s(140)
            boundsBehavior: Flickable.StopAtBounds
            flickableDirection: Flickable.VerticalFlick
            clip: true

            NumberAnimation {
                id: _scrollAnimation
                target: _scroll
                property: "contentY"
                duration: 150
            }

            Row {
                id: _topRow
                width: _scroll.width
                height: root._s(80)
                spacing: root._s(12)

                Image {
                    objectName: "itemPicture"
                    width: root._s(120)
                    height: _topRow.height
                    fillMode: Image.PreserveAspectCrop
                    source: root.receiptItemImage
                    visible: String(root.receiptItemImage) !== ""
                }

                Text {
                    objectName: "itemInitials"
                    width: root._s(120)
                    height: _topRow.height
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    // The dish without its recipe in brackets: "Борщ(Порция 300 г)" -> "БО".
                    text: Utils.signMenu(String(root.receiptItemName).replace(/\(.*\)\s*$/, ""))
                    textFormat: Text.PlainText
                    font.pixelSize: root._s(70)
                    font.bold: true
                    color: Utils.colorByText(root.receiptItemName)
                    visible: String(root.receiptItemImage) === ""
                }

                // Up to three lines, so that the portion in brackets at the
                // end of a long name is not cut off.
                Text {
                    objectName: "itemName"
                    width: _topRow.width - root._s(120) - _topRow.spacing
                    height: _topRow.height
                    verticalAlignment: Text.AlignVCenter
                    wrapMode: Text.Wrap
                    maximumLineCount: 3
                    elide: Text.ElideRight
                    text: root.receiptItemName
                    textFormat: Text.PlainText
                    font.pixelSize: root._s(20)
                    font.weight: Font.DemiBold
                    color: Theme.colorTextPrimary
                }
            }

            Column {
                id: _column
                y: root._s(96)
                width: _scroll.width
                spacing: root._s(16)

                Column {
                    width: parent.width
                    spacing: root._s(12)

                    // A long comment (often an allergy) wraps: no word of it is lost.
                    Row {
                        objectName: "commentRow"
                        width: parent.width
                        height: Math.max(root._s(20), _comment.height)
                        spacing: root._s(8)
                        visible: root.receiptItemComment !== ""

                        Text {
                            width: root._s(111)
                            height: root._s(20)
                            verticalAlignment: Text.AlignVCenter
                            text: qsTr("Комментарий:")
                            textFormat: Text.PlainText
                            font.pixelSize: root._s(16)
                            font.weight: Font.DemiBold
                            color: Theme.colorTextPrimary
                        }

                        Text {
                            id: _comment
                            objectName: "commentText"
                            width: parent.width - root._s(111) - parent.spacing
                            verticalAlignment: Text.AlignVCenter
                            wrapMode: Text.Wrap
                            text: root.receiptItemComment
                            textFormat: Text.PlainText
                            font.pixelSize: root._s(16)
                            color: Theme.colorTextSecondary
                        }
                    }

                    VLDivider {
                        width: parent.width
                        visible: root.receiptItemComment !== ""
                    }

                    Row {
                        objectName: "modifiersRow"
                        width: parent.width
                        height: root._s(20)
                        spacing: root._s(8)
                        visible: _chips.count > 0

                        Text {
                            width: root._s(124)
                            height: parent.height
                            verticalAlignment: Text.AlignVCenter
                            text: qsTr("Модификаторы:")
                            textFormat: Text.PlainText
                            font.pixelSize: root._s(16)
                            font.weight: Font.DemiBold
                            color: Theme.colorTextPrimary
                        }

                        ListView {
                            id: _chips
                            objectName: "modifierChips"
                            width: parent.width - root._s(124) - parent.spacing
                            height: parent.height
                            orientation: ListView.Horizontal
                            clip: true
                            spacing: root._s(4)
                            highlightRangeMode: ListView.StrictlyEnforceRange
                            preferredHighlightBegin: 0
                            preferredHighlightEnd: 0
                            model: root.recipeChangeModel ? root.recipeChangeModel : []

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
                    }

                    VLDivider {
                        width: parent.width
                        visible: _chips.count > 0
                    }
                }

                Repeater {
                    id: _blocks
                    objectName: "recipeBlocks"
                    model: root.recipesModel

                    delegate: ReceiptItemRecipe {
                        required property var recipeNameRole
                        required property var nomenclatureNameRole
                        required property var processDescriptionRole
                        required property var recipeItemModelRole
                        required property var quantityRole

                        width: _column.width
                        recipename: recipeNameRole === undefined || recipeNameRole === null ? "" : String(recipeNameRole)
                        nomenclature: nomenclatureNameRole === undefined || nomenclatureNameRole === null ? "" : String(nomenclatureNameRole)
                        preparingDescription: processDescriptionRole === undefined || processDescriptionRole === null
                                              ? "" : String(processDescriptionRole)
                        itemsModel: recipeItemModelRole
                        quantity: Number(quantityRole) || 0
                    }
                }
            }
        }
    }
}
