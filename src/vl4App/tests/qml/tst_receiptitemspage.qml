import QtQuick
import QtQuick.Controls.Basic
import QtTest
import VlTest
import vl4App

// The receipt-items screen over a stand-in core: keypad numbering, paging,
// the selection that follows its item across reloads, and the status change.
TestCase {
    id: testCase
    name: "ReceiptItemsPage"
    width: 1280
    height: 776
    visible: true
    when: windowShown

    readonly property var roleNames: [
        "uuidRole", "createdAtRole", "orderCreatedAtRole", "commentRole", "menuNameRole",
        "menuImageRole", "menuIconRole", "orderNumberRole", "tableNameRole", "hallNameRole",
        "userFirstNameRole", "userLastNameRole", "quantityRole", "statusRole", "isHasRecipeRole",
        "recipeChangeModelRole", "measurementRole", "receiptUuidRole", "menuIdRole", "isItemDeletedRole"
    ]

    TestListModel {
        id: itemsModel
        roles: testCase.roleNames
    }

    TestListModel {
        id: chipsModel
        roles: ["receiptItemUuidRole", "nameRole", "quantityRole"]
    }

    QtObject {
        id: fakeCore

        property var calls: []
        // Arguments the next dispatch answers with (none: success).
        property var answer: []
        property QtObject receiptitemspage: QtObject {
            property var receiptItemsViewModel: itemsModel
            property int enabledCount: 0
            property int disabledCount: 0
            function enabled() { enabledCount += 1 }
            function disabled() { disabledCount += 1 }
        }

        // While true the flows do not answer; their callbacks wait in `held`.
        property bool hold: false
        property var held: []

        function dispatch(name, args, callback) {
            calls = calls.concat([{ "name": name, "args": args }])
            if (hold) {
                held.push(callback)
                return
            }
            callback.apply(null, answer)
        }
    }

    Component {
        id: pageComponent
        ReceiptItemsPage {
            width: testCase.width
            height: testCase.height
            core: fakeCore
        }
    }

    Component {
        id: stackComponent
        Item {
            property alias stack: _stack
            property alias keys: _keys
            width: testCase.width
            height: testCase.height
            Item { id: _keys; focus: true }
            StackView {
                id: _stack
                anchors.fill: parent
                initialItem: Item {}
            }
        }
    }

    Component {
        id: spyComponent
        SignalSpy {}
    }

    function item(n, extra) {
        const row = {
            "uuidRole": "u" + n,
            "createdAtRole": Math.floor(Date.now() / 1000) - 65,
            "orderCreatedAtRole": Math.floor(Date.now() / 1000) - 600,
            "commentRole": "",
            "menuNameRole": "Dish " + n,
            "menuImageRole": "",
            "menuIconRole": "",
            "orderNumberRole": 100 + n,
            "tableNameRole": "T" + n,
            "hallNameRole": "Hall",
            "userFirstNameRole": "Anna",
            "userLastNameRole": "Smith",
            "quantityRole": 1,
            "statusRole": "pending",
            "isHasRecipeRole": false,
            "recipeChangeModelRole": null,
            "measurementRole": "pc",
            "receiptUuidRole": "r" + n,
            "menuIdRole": 1000 + n,
            "isItemDeletedRole": false
        }
        for (const key in extra)
            row[key] = extra[key]
        return row
    }

    function items(numbers) {
        return numbers.map(n => item(n))
    }

    function range(from, to) {
        const list = []
        for (let n = from; n < to; ++n)
            list.push(n)
        return list
    }

    function makePage(rows) {
        fakeCore.calls = []
        fakeCore.answer = []
        fakeCore.hold = false
        fakeCore.held = []
        itemsModel.reset(rows)
        const page = createTemporaryObject(pageComponent, testCase)
        verify(page !== null)
        page.grid.forceLayout()
        waitForRendering(page)
        return page
    }

    // Settles the deferred work of a reload (the selected card is attached
    // once the grid has rebuilt its cards).
    function reload(page, rows) {
        itemsModel.reset(rows)
        page.grid.forceLayout()
        wait(0)
    }

    // ---- keypad numbering ---------------------------------------------------

    function test_keypadDigits_data() {
        // The places fill the columns from the top: 7 4 1 | 8 5 2 | 9 6 3.
        return [
            { tag: "7 is the first place", digit: 7, index: 0 },
            { tag: "4", digit: 4, index: 1 },
            { tag: "1", digit: 1, index: 2 },
            { tag: "8", digit: 8, index: 3 },
            { tag: "5", digit: 5, index: 4 },
            { tag: "2", digit: 2, index: 5 },
            { tag: "9", digit: 9, index: 6 },
            { tag: "6", digit: 6, index: 7 },
            { tag: "3 is the last place", digit: 3, index: 8 }
        ]
    }

    function test_keypadDigits(data) {
        const page = makePage(items(range(0, 12)))
        compare(page.getNumber(data.index), data.digit)
        const card = page.grid.itemAtIndex(data.index)
        compare(card.delegateNumber, data.digit)

        page.numpadKeyPressed(data.digit)
        compare(page.selectedIndex, data.index)
        compare(page.selectedUuid, "u" + data.index)
        compare(page.selectedItem, card)
        verify(card.card.isSelected)
    }

    function test_rowsArrivingInEmptyList() {
        // The list is empty when the page is made; the rows come with the
        // first reload.
        const page = makePage([])
        reload(page, items(range(0, 4)))
        compare(page.grid.currentIndex, 0)
        compare(page.currentPage, 1)
        compare(page.grid.itemAtIndex(0).delegateNumber, 7)
        page.numpadKeyPressed(7)
        compare(page.selectedUuid, "u0")
    }

    function test_keypadLayoutOnScreen() {
        // Digit 7 stands top-left, 3 bottom-right, 9 top-right, 1 bottom-left.
        const page = makePage(items(range(0, 9)))
        const at = (i) => page.grid.itemAtIndex(i)
        verify(at(0).x < at(3).x && at(3).x < at(6).x)
        verify(at(0).y < at(1).y && at(1).y < at(2).y)
        compare(at(0).y, at(6).y)
        compare(at(2).y, at(8).y)
        compare(page.getNumber(9), 9) // off the page: the index itself
    }

    function test_digitOfSelectedCardOrOfEmptyPlaceClears() {
        const page = makePage(items(range(0, 5)))
        page.numpadKeyPressed(5)
        compare(page.selectedIndex, 4)
        page.numpadKeyPressed(5)
        compare(page.selectedIndex, -1)
        compare(page.selectedItem, null)

        page.numpadKeyPressed(4)
        compare(page.selectedIndex, 1)
        page.numpadKeyPressed(9) // place 6 holds no card
        compare(page.selectedIndex, -1)
        compare(page.selectedUuid, "")
    }

    // ---- paging --------------------------------------------------------------

    function test_pagingByNine() {
        const page = makePage(items(range(0, 10)))
        compare(page.allPages, 2)
        compare(page.currentPage, 1)
        verify(page.isCanScrollNext)
        verify(!page.isCanScrollPrev)

        page.keyPlusPressed()
        compare(page.grid.currentIndex, 9)
        compare(page.currentPage, 2)
        verify(!page.isCanScrollNext)
        verify(page.isCanScrollPrev)
        page.grid.forceLayout()
        compare(page.grid.itemAtIndex(9).delegateNumber, 7)
        page.keyPlusPressed()
        compare(page.grid.currentIndex, 9)

        page.numpadKeyPressed(7)
        compare(page.selectedIndex, 9)
        page.keyMinusPressed() // a selected card takes plus and minus
        compare(page.grid.currentIndex, 9)
        page.numpadKeyPressed(7)
        page.keyMinusPressed()
        compare(page.grid.currentIndex, 0)
        compare(page.currentPage, 1)
    }

    function test_emptyList() {
        const page = makePage([])
        compare(page.allPages, 0)
        compare(page.currentPage, 0)
        page.keyPlusPressed()
        page.keyMinusPressed()
        page.numpadKeyPressed(7)
        compare(page.selectedIndex, -1)
        page.keyEnterPressed()
        page.keyCommaPressed()
        compare(fakeCore.calls.length, 0)
    }

    function test_pageChangeClearsSelectionAndIndexStartsAColumn() {
        const page = makePage(items(range(0, 30)))
        page.numpadKeyPressed(8)
        compare(page.selectedIndex, 3)
        page.grid.currentIndex = 9 // a flick to the next page
        compare(page.selectedIndex, -1)
        compare(page.selectedUuid, "")
        page.grid.currentIndex = 13
        compare(page.grid.currentIndex, 12)
    }

    function test_moveToSelectedIndex() {
        const page = makePage(items(range(0, 20)))
        page.moveToSelectedIndex(14)
        compare(page.grid.currentIndex, 12)
        compare(page.selectedIndex, 14)
        compare(page.selectedUuid, "u14")
        verify(page.selectedItem !== null)
        compare(page.selectedItem.delegateNumber, 1)
    }

    function test_plusMovesChipsOfSelectedCard() {
        chipsModel.reset([
            { "receiptItemUuidRole": "u0", "nameRole": "Milk", "quantityRole": 0.5 },
            { "receiptItemUuidRole": "u0", "nameRole": "Sugar", "quantityRole": 2 },
            { "receiptItemUuidRole": "u0", "nameRole": "Ice", "quantityRole": 1 }
        ])
        const rows = items(range(0, 12))
        rows[0] = item(0, { "recipeChangeModelRole": chipsModel })
        const page = makePage(rows)
        page.numpadKeyPressed(7)
        const chips = findChild(page.selectedItem.card, "recipeChips")
        compare(chips.count, 3)
        compare(chips.currentIndex, 0)
        page.keyPlusPressed()
        compare(chips.currentIndex, 1)
        compare(page.grid.currentIndex, 0)
        page.keyMinusPressed()
        page.keyMinusPressed()
        compare(chips.currentIndex, 0)
    }

    // ---- status change -------------------------------------------------------

    function test_enterDispatchesStatusOfSelectedItem() {
        const page = makePage(items(range(0, 5)))
        page.keyEnterPressed()
        compare(fakeCore.calls.length, 0)

        page.numpadKeyPressed(4)
        page.keyEnterPressed()
        compare(fakeCore.calls.length, 1)
        compare(fakeCore.calls[0].name, "receipt_item_status")
        compare(fakeCore.calls[0].args, { "uuid": "u1", "receipt_uuid": "r1", "menu_id": 1001 })
    }

    function test_cancelledItemButtonDisabledButEnterWorks() {
        const rows = items(range(0, 3))
        rows[0] = item(0, { "isItemDeletedRole": true, "statusRole": "preparing" })
        const page = makePage(rows)
        const card = page.grid.itemAtIndex(0).card
        const button = findChild(card, "statusButton")
        verify(!button.enabled)
        compare(button.text, "Завершить")
        page.numpadKeyPressed(7)
        page.keyEnterPressed()
        compare(fakeCore.calls.length, 1)
        compare(fakeCore.calls[0].args.uuid, "u0")
    }

    function test_cardButtonDispatches() {
        const page = makePage(items(range(0, 3)))
        const cell = page.grid.itemAtIndex(2)
        mouseClick(cell.card) // first tap selects
        compare(page.selectedIndex, 2)
        compare(fakeCore.calls.length, 0)
        mouseClick(findChild(cell.card, "statusButton"))
        compare(fakeCore.calls.length, 1)
        compare(fakeCore.calls[0].args, { "uuid": "u2", "receipt_uuid": "r2", "menu_id": 1002 })
    }

    function test_failureOpensErrorDialog() {
        const page = makePage(items(range(0, 2)))
        fakeCore.answer = ["Не удалось изменить статус", "details"]
        page.numpadKeyPressed(7)
        page.keyEnterPressed()
        const dialog = findChild(page, "statusErrorDialog")
        verify(dialog !== null)
        compare(dialog.text, "Не удалось изменить статус")
        compare(dialog.body, "")
        compare(dialog.isError, true)
        dialog.destroy()
        compare(page.selectedIndex, 0)
    }

    // ---- the selection follows its item across reloads -------------------------

    function test_selectionFollowsItemAfterReload() {
        const page = makePage(items(range(0, 6)))
        page.numpadKeyPressed(5) // u4
        compare(page.selectedUuid, "u4")

        // u1 became ready and left the list: u4 now stands at index 3.
        reload(page, items([0, 2, 3, 4, 5]))
        compare(page.selectedIndex, 3)
        compare(page.selectedUuid, "u4")
        compare(page.selectedItem.uuid, "u4")
        verify(page.grid.itemAtIndex(3).card.isSelected)
        verify(!page.grid.itemAtIndex(4).card.isSelected)

        page.keyEnterPressed()
        compare(fakeCore.calls.length, 1)
        compare(fakeCore.calls[0].args.uuid, "u4")
    }

    function test_selectedItemGoneSelectsNothing() {
        const page = makePage(items(range(0, 6)))
        page.numpadKeyPressed(5) // u4
        page.keyEnterPressed()
        compare(fakeCore.calls.length, 1)

        // u4 became ready: the item that now stands at index 4 is not selected.
        reload(page, items([0, 1, 2, 3, 5]))
        compare(page.selectedIndex, -1)
        compare(page.selectedUuid, "")
        verify(!page.grid.itemAtIndex(4).card.isSelected)
        page.keyEnterPressed()
        page.keyCommaPressed()
        compare(fakeCore.calls.length, 1)
    }

    function test_enterBetweenReloadAndRebuildActsOnNothingElse() {
        // Even before the selection is re-attached, Enter never reaches a card
        // that shows another item.
        const page = makePage(items(range(0, 6)))
        page.numpadKeyPressed(5) // u4
        itemsModel.reset(items([0, 1, 2, 3, 5]))
        page.keyEnterPressed()
        compare(fakeCore.calls.length, 0)
    }

    function test_selectedItemMovedOffPageIsDropped() {
        const page = makePage(items(range(0, 20)))
        page.next()
        compare(page.grid.currentIndex, 9)
        page.numpadKeyPressed(7) // u9 at the first place of the second page
        compare(page.selectedUuid, "u9")
        // u0 left: u9 now stands at index 8, on the first page.
        reload(page, items(range(1, 20)))
        compare(page.grid.currentIndex, 9)
        compare(page.selectedIndex, -1)
        page.keyEnterPressed()
        compare(fakeCore.calls.length, 0)
    }

    function test_lockClearsSelectionForGood() {
        const page = makePage(items(range(0, 6)))
        page.numpadKeyPressed(5)
        // The window clears the selection when the terminal is locked.
        page.selectedIndex = -1
        page.selectedItem = null
        reload(page, items(range(0, 6)))
        compare(page.selectedIndex, -1)
        page.keyEnterPressed()
        compare(fakeCore.calls.length, 0)
    }

    // ---- recipe --------------------------------------------------------------

    function test_commaOpensRecipeOfSelectedItem() {
        const rows = items(range(0, 3))
        rows[1] = item(1, { "isHasRecipeRole": true, "commentRole": "no salt", "menuImageRole": "img", "menuIconRole": "ico" })
        const page = makePage(rows)
        const spy = createTemporaryObject(spyComponent, testCase, { target: page, signalName: "recipeClicked" })

        page.numpadKeyPressed(7) // no recipe
        page.keyCommaPressed()
        compare(spy.count, 0)

        page.numpadKeyPressed(4)
        page.keyCommaPressed()
        compare(spy.count, 1)
        const data = spy.signalArguments[0][0]
        compare(data.uuid, "u1")
        compare(data.comment, "no salt")
        compare(data.name, "Dish 1")
        compare(data.image, "img")
        compare(data.icon, "ico")
    }

    // ---- activation and hints -------------------------------------------------

    function test_toolTipsFollowPageMode() {
        const page = makePage(items(range(0, 10)))
        page.showToolTips()
        verify(page.isPageToolTipsOpened)
        const visibleCard = page.grid.itemAtIndex(0).card
        verify(findChild(visibleCard, "numberToolTip").opened)
        compare(findChild(visibleCard, "numberToolTip").toolTipText, "7")
        page.hideToolTips()
        verify(!findChild(visibleCard, "numberToolTip").opened)
    }

    function test_activationAndStatusTap() {
        fakeCore.calls = []
        itemsModel.reset(items(range(0, 3)))
        const holder = createTemporaryObject(stackComponent, testCase)
        holder.keys.forceActiveFocus()
        const enabledBefore = fakeCore.receiptitemspage.enabledCount
        const page = holder.stack.push(pageComponent, {}, StackView.Immediate)
        compare(fakeCore.receiptitemspage.enabledCount, enabledBefore + 1)
        page.grid.forceLayout()
        waitForRendering(page)

        // The first tap selects the card, the second presses its button. (The
        // main window gives the focus back to its hot keys after such a tap.)
        const cell = page.grid.itemAtIndex(0)
        mouseClick(cell.card)
        mouseClick(findChild(cell.card, "statusButton"))
        compare(fakeCore.calls.length, 1)

        const disabledBefore = fakeCore.receiptitemspage.disabledCount
        page.showToolTips()
        holder.stack.pop(StackView.Immediate)
        compare(fakeCore.receiptitemspage.disabledCount, disabledBefore + 1)
    }

    function test_itemTextsArePlain() {
        const rows = [item(0, { "menuNameRole": "<b>Soup</b>", "commentRole": "<i>hot</i>", "tableNameRole": "<u>5</u>" })]
        const page = makePage(rows)
        const card = page.grid.itemAtIndex(0).card
        compare(findChild(card, "itemName").textFormat, Text.PlainText)
        compare(findChild(card, "itemName").text, "<b>Soup</b>")
        compare(findChild(card, "commentText").textFormat, Text.PlainText)
        compare(findChild(card, "headerTable").textFormat, Text.PlainText)
        compare(findChild(card, "headerTable").text, "<u>5</u> стол")
    }

    // A double Enter (or a bouncing key) while the change runs is ignored;
    // the card takes a press again once the list shows the new status, or
    // at once after a failure. No clock frees it.
    function test_doubleEnterMovesOneStatus() {
        const page = makePage(items([1, 2]))
        fakeCore.hold = true
        fakeCore.held = []
        page.numpadKeyPressed(7)
        compare(page.selectedUuid, "u1")
        page.keyEnterPressed()
        page.keyEnterPressed()
        mouseClick(findChild(page.selectedCard(), "statusButton"))
        compare(fakeCore.calls.length, 1)

        const updates = itemsModel.updateCount
        fakeCore.held[0]()
        compare(itemsModel.updateCount, updates + 1, "the answer asks for the list as the change left it")
        page.keyEnterPressed()
        compare(fakeCore.calls.length, 1, "answered, but the list does not show the change yet")

        reload(page, [item(1, { "statusRole": "preparing" }), item(2)])
        compare(page.selectedUuid, "u1")
        page.keyEnterPressed()
        compare(fakeCore.calls.length, 2)

        // A failed change frees the card at once.
        fakeCore.held[1]("Не удалось изменить статус")
        page.keyEnterPressed()
        compare(fakeCore.calls.length, 3)
        fakeCore.hold = false
        fakeCore.held[2]()
        compare(page.statusGuard.runningCount, 1)
        // A reload begun after the answer is the store as the change left
        // it: it frees the card, whatever status it shows.
        reload(page, [item(1, { "statusRole": "preparing" }), item(2)])
        compare(page.statusGuard.runningCount, 0)
    }

    // On a slow terminal the list may still be reloading when the answer
    // comes. That reload may hold the rows from before the change: the card
    // stays taken (a bounce after it would skip a status) until the next one.
    function test_reloadRunningAtTheAnswerKeepsTheCard() {
        const page = makePage(items([1, 2]))
        fakeCore.hold = true
        fakeCore.held = []
        page.numpadKeyPressed(7)
        page.keyEnterPressed()
        itemsModel.isLoading = true
        fakeCore.held[0]()
        reload(page, items([1, 2]))
        itemsModel.isLoading = false
        page.keyEnterPressed()
        compare(fakeCore.calls.length, 1, "the rows read before the change freed the card")
        compare(page.statusGuard.runningCount, 1)

        reload(page, [item(1, { "statusRole": "preparing" }), item(2)])
        compare(page.statusGuard.runningCount, 0)
        page.keyEnterPressed()
        compare(fakeCore.calls.length, 2)
    }

    // After a jump to a dish in the middle of the list, "-" pages back to the
    // first dishes and the page label counts the pages from there.
    function test_jumpThenMinusReachesTheFirstDishes() {
        const page = makePage(items(range(0, 20)))
        page.moveToSelectedIndex(14)
        compare(page.grid.currentIndex, 12)
        compare(page.selectedUuid, "u14")
        compare([page.currentPage, page.allPages], [3, 3])
        page.numpadKeyPressed(page.selectedCard().delegateNumber)
        compare(page.selectedUuid, "")
        page.keyMinusPressed()
        compare(page.grid.currentIndex, 3)
        compare([page.currentPage, page.allPages], [2, 3])
        page.keyMinusPressed()
        compare(page.grid.currentIndex, 0)
        compare([page.currentPage, page.allPages], [1, 3])
        verify(!page.isCanScrollPrev)
        page.keyPlusPressed()
        page.keyPlusPressed()
        compare(page.grid.currentIndex, 18)
        compare([page.currentPage, page.allPages], [3, 3])
        verify(!page.isCanScrollNext)
    }

    // A jump to a dish in the last column leaves its card selected, and with
    // a card selected the arrows step through its recipe changes: an arrow
    // is drawn enabled only where it does something.
    function test_anArrowThatDoesNothingIsDisabled() {
        chipsModel.reset([
            { "receiptItemUuidRole": "u3", "nameRole": "Milk", "quantityRole": 0.5 },
            { "receiptItemUuidRole": "u3", "nameRole": "Sugar", "quantityRole": 2 },
            { "receiptItemUuidRole": "u3", "nameRole": "Ice", "quantityRole": 1 }
        ])
        const rows = items(range(0, 10))
        rows[3] = item(3, { "recipeChangeModelRole": chipsModel })
        const page = makePage(rows)
        page.moveToSelectedIndex(9)
        compare([page.currentPage, page.allPages], [2, 2])
        compare(page.selectedUuid, "u9")
        // No recipe changes: neither arrow does anything, neither is enabled.
        compare([page.isCanScrollPrev, page.isCanScrollNext], [false, false])
        page.prev()
        page.next()
        compare(page.grid.currentIndex, 9)
        compare(page.selectedUuid, "u9")
        // Without the selection the arrows page again.
        page.numpadKeyPressed(7)
        compare([page.isCanScrollPrev, page.isCanScrollNext], [true, false])
        page.prev()
        compare(page.grid.currentIndex, 0)

        // A card with three recipe changes: each arrow while it has a chip to go to.
        const first = makePage(rows)
        first.numpadKeyPressed(8)
        compare(first.selectedUuid, "u3")
        const chips = findChild(first.selectedItem.card, "recipeChips")
        compare([first.isCanScrollPrev, first.isCanScrollNext], [false, true])
        first.next()
        compare(chips.currentIndex, 1)
        compare([first.isCanScrollPrev, first.isCanScrollNext], [true, true])
        first.next()
        compare(chips.currentIndex, 2)
        compare([first.isCanScrollPrev, first.isCanScrollNext], [true, false])
        first.prev()
        first.prev()
        compare(chips.currentIndex, 0)
        compare([first.isCanScrollPrev, first.isCanScrollNext], [false, true])
    }

    // By touch alone: after the jump, a sideways flick of the grid back
    // (the grid's own gesture) drops the selection and shows the whole first
    // page, whose arrows page again.
    function test_aFlickBackGivesTheWholePageByTouch() {
        const page = makePage(items(range(0, 10)))
        page.moveToSelectedIndex(9)
        compare(page.selectedUuid, "u9")
        const grid = page.grid
        const y = grid.height / 2
        const from = grid.cellWidth / 2
        const touch = touchEvent(grid)
        touch.press(0, grid, from, y).commit()
        for (let step = 1; step <= 12; ++step) {
            touch.move(0, grid, from + step * grid.cellWidth / 6, y).commit()
            wait(16)
        }
        touch.release(0, grid, from + 2 * grid.cellWidth, y).commit()
        tryCompare(grid, "moving", false, 5000)
        compare(page.selectedIndex, -1)
        compare(page.selectedUuid, "")
        compare(grid.currentIndex, 0)
        compare([page.currentPage, page.allPages], [1, 2])
        compare([page.isCanScrollPrev, page.isCanScrollNext], [false, true])
        grid.forceLayout()
        for (let n = 0; n < 9; ++n)
            verify(grid.itemAtIndex(n).card.isVisible, "card " + n)
    }
}
