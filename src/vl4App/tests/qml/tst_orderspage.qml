import QtQuick
import QtTest
import VlTest
import vl4App

// The orders screen over a stand-in core: paging, digit selection, walking
// through a card's items, the order status change and the selection that
// follows its order across reloads.
TestCase {
    id: testCase
    name: "OrdersPage"
    width: 1280
    height: 776
    visible: true
    when: windowShown

    TestListModel {
        id: ordersModel
        roles: ["uuidRole", "numberRole", "openDateRole", "tableNameRole", "hallNameRole",
                "userFirstNameRole", "userLastNameRole", "statusNameRole", "itemCountRole",
                "itemCountReadyRole", "canFinishRole", "itemModelRole", "commentRole"]
    }

    Component {
        id: itemsModelComponent
        TestListModel {
            roles: ["uuidRole", "quantityRole", "createdAtRole", "menuNameRole", "departmentColorRole",
                    "statusRole", "measurementRole", "commentRole", "recipeChangeModelRole", "isItemDeletedRole"]
        }
    }

    QtObject {
        id: fakeCore

        property var calls: []
        property var answer: []
        property QtObject orderspage: QtObject {
            property var ordersViewModel: ordersModel
            property bool isEnabledPackaged: true
            property bool isEnabledGiven: true
            property int enabledCount: 0
            property int disabledCount: 0
            function enabled() { enabledCount += 1 }
            function disabled() { disabledCount += 1 }
        }

        function dispatch(name, args, callback) {
            calls = calls.concat([{ "name": name, "args": args }])
            callback.apply(null, answer)
        }
    }

    Component {
        id: pageComponent
        OrdersPage {
            width: testCase.width
            height: testCase.height
            core: fakeCore
            isGeneralShiftOpened: true
        }
    }

    Component {
        id: spyComponent
        SignalSpy {}
    }

    function itemsOf(orderNumber, count) {
        const model = createTemporaryObject(itemsModelComponent, testCase)
        const rows = []
        for (let i = 0; i < count; ++i) {
            rows.push({
                "uuidRole": "o" + orderNumber + "-i" + i,
                "quantityRole": 1,
                "createdAtRole": Math.floor(Date.now() / 1000) - 30,
                "menuNameRole": "Dish " + i,
                "departmentColorRole": "",
                "statusRole": "ready",
                "measurementRole": "pc",
                "commentRole": "",
                "recipeChangeModelRole": null,
                "isItemDeletedRole": false
            })
        }
        model.reset(rows)
        return model
    }

    function order(n, extra) {
        const row = {
            "uuidRole": "o" + n,
            "numberRole": n,
            "openDateRole": Math.floor(Date.now() / 1000) - 300,
            "tableNameRole": "T" + n,
            "hallNameRole": "Main",
            "userFirstNameRole": "Anna",
            "userLastNameRole": "Smith",
            "statusNameRole": "",
            "itemCountRole": 2,
            "itemCountReadyRole": 2,
            "canFinishRole": true,
            "itemModelRole": itemsOf(n, 2),
            "commentRole": ""
        }
        for (const key in extra)
            row[key] = extra[key]
        return row
    }

    function orders(numbers) {
        return numbers.map(n => order(n))
    }

    function makePage(rows) {
        fakeCore.calls = []
        fakeCore.answer = []
        fakeCore.orderspage.isEnabledPackaged = true
        fakeCore.orderspage.isEnabledGiven = true
        ordersModel.reset(rows)
        const page = createTemporaryObject(pageComponent, testCase)
        verify(page !== null)
        page.list.forceLayout()
        waitForRendering(page)
        return page
    }

    function reload(page, rows) {
        ordersModel.reset(rows)
        page.list.forceLayout()
        wait(0)
    }

    // ---- paging ------------------------------------------------------------

    function test_pagingByScreenful() {
        const page = makePage(orders([1, 2, 3, 4, 5, 6, 7]))
        compare(page.viewMaxVisibleCount, Math.floor(page.list.width / page.delegateWidth))
        verify(page.viewMaxVisibleCount >= 2)
        const perPage = page.viewMaxVisibleCount
        compare(page.allPages, Math.ceil(7 / perPage))
        compare(page.currentPage, 1)
        verify(!page.isCanScrollPrev)

        page.keyPlusPressed()
        compare(page.list.currentIndex, perPage)
        compare(page.currentPage, 2)
        page.keyMinusPressed()
        compare(page.list.currentIndex, 0)
        page.keyMinusPressed()
        compare(page.list.currentIndex, 0)

        page.list.currentIndex = perPage + 1 // a flick: the page counts up
        compare(page.currentPage, Math.ceil((perPage + 1) / perPage) + 1)
    }

    function test_rowsArrivingInEmptyList() {
        const page = makePage([])
        reload(page, orders([1, 2]))
        compare(page.list.currentIndex, 0)
        compare(page.currentPage, 1)
        page.numpadKeyPressed(2)
        compare(page.selectedUuid, "o2")
    }

    function test_emptyList() {
        const page = makePage([])
        compare(page.currentPage, 0)
        compare(page.allPages, 0)
        verify(!page.isCanScrollNext)
        page.keyPlusPressed()
        page.numpadKeyPressed(1)
        page.keyEnterPressed()
        page.keyCommaPressed()
        compare(page.selectedIndex, -1)
        compare(fakeCore.calls.length, 0)
    }

    // ---- selection and items -------------------------------------------------

    function test_digitSelectsCardOnScreen() {
        const page = makePage(orders([1, 2, 3, 4, 5]))
        page.numpadKeyPressed(2)
        compare(page.selectedIndex, 1)
        compare(page.selectedUuid, "o2")
        verify(page.selectedItem.isSelected)
        page.numpadKeyPressed(1)
        compare(page.selectedIndex, 0)
        page.numpadKeyPressed(1) // the selected card's own digit
        compare(page.selectedIndex, -1)
        compare(page.selectedItem, null)
        page.numpadKeyPressed(9) // no card with that number
        compare(page.selectedIndex, -1)
    }

    function test_itemsWalkAndComma() {
        const rows = orders([1, 2])
        rows[0] = order(1, { "itemModelRole": itemsOf(1, 3) })
        const page = makePage(rows)
        const spy = createTemporaryObject(spyComponent, testCase, { target: page, signalName: "changeToReceiptItemsPage" })
        page.numpadKeyPressed(1)
        page.keyCommaPressed() // no item chosen yet
        compare(spy.count, 0)

        page.keyPlusPressed()
        page.keyPlusPressed()
        compare(page.selectedItem.selectedItemIndex, 1)
        compare(page.list.currentIndex, 0) // plus walks the card, it does not page
        page.keyMinusPressed()
        page.keyMinusPressed()
        compare(page.selectedItem.selectedItemIndex, 0)
        page.keyPlusPressed()
        page.keyCommaPressed()
        compare(spy.count, 1)
        compare(spy.signalArguments[0][0], "o1-i1")
        compare(page.selectedItem.selectedItemIndex, -1)
    }

    // ---- order status ----------------------------------------------------------

    function test_enterChangesStatus_data() {
        return [
            { tag: "ready order is collected", status: "", ready: true, packaged: true, given: true, expected: "packaged" },
            { tag: "collected order is handed out", status: "packaged", ready: true, packaged: true, given: true, expected: "given" },
            { tag: "unready order stays", status: "", ready: false, packaged: true, given: true, expected: "" },
            { tag: "unready collected order stays", status: "packaged", ready: false, packaged: true, given: true, expected: "" },
            { tag: "collected order, handing out off", status: "packaged", ready: true, packaged: true, given: false, expected: "" },
            { tag: "collecting off", status: "", ready: true, packaged: false, given: true, expected: "" },
            { tag: "collecting off, collected order", status: "packaged", ready: true, packaged: false, given: true, expected: "" }
        ]
    }

    function test_enterChangesStatus(data) {
        const page = makePage([order(1), order(2, { "statusNameRole": data.status, "canFinishRole": data.ready })])
        fakeCore.orderspage.isEnabledPackaged = data.packaged
        fakeCore.orderspage.isEnabledGiven = data.given
        page.numpadKeyPressed(2)
        compare(page.selectedUuid, "o2")

        page.keyEnterPressed()
        if (data.expected === "") {
            compare(fakeCore.calls.length, 0)
        } else {
            compare(fakeCore.calls.length, 1)
            compare(fakeCore.calls[0].name, "order_status")
            compare(fakeCore.calls[0].args, { "uuid": "o2", "statusName": data.expected })
        }

        // The card's button takes the same decision, once the list has
        // reloaded after the change (until then the order takes no press).
        fakeCore.calls = []
        reload(page, [order(1), order(2, { "statusNameRole": data.status, "canFinishRole": data.ready })])
        const card = page.list.itemAtIndex(1)
        const button = findChild(card, data.status === "packaged" ? "giveButton" : "collectButton")
        if (button.visible && button.enabled)
            mouseClick(button)
        compare(fakeCore.calls.length, data.expected === "" ? 0 : 1)
    }

    function test_unreadyOrderButtonDisabled() {
        const page = makePage([order(1, { "canFinishRole": false })])
        const card = page.list.itemAtIndex(0)
        const collect = findChild(card, "collectButton")
        verify(collect.visible)
        verify(!collect.enabled)
        verify(!findChild(card, "giveButton").visible)
    }

    function test_failureOpensErrorDialog() {
        const page = makePage(orders([1]))
        fakeCore.answer = ["Неудалось найти заказ", ""]
        page.numpadKeyPressed(1)
        page.keyEnterPressed()
        const dialog = findChild(page, "statusErrorDialog")
        verify(dialog !== null)
        compare(dialog.text, "Неудалось найти заказ")
        compare(dialog.body, "")
        dialog.destroy()
    }

    // ---- the selection follows its order across reloads -------------------------

    function test_selectionFollowsOrderAfterReload() {
        const page = makePage(orders([1, 2, 3]))
        page.numpadKeyPressed(2)
        compare(page.selectedUuid, "o2")

        // o1 was handed out on another terminal: o2 now stands first.
        reload(page, orders([2, 3]))
        compare(page.selectedIndex, 0)
        compare(page.selectedUuid, "o2")
        compare(String(page.selectedItem.uuid), "o2")
        verify(page.list.itemAtIndex(0).isSelected)
        verify(!page.list.itemAtIndex(1).isSelected)

        page.keyEnterPressed()
        compare(fakeCore.calls.length, 1)
        compare(fakeCore.calls[0].args.uuid, "o2")
    }

    function test_selectedOrderGoneSelectsNothing() {
        const page = makePage(orders([1, 2, 3]))
        page.numpadKeyPressed(2)
        // o2 left the list: the order now at index 1 (o3) is not selected.
        reload(page, orders([1, 3]))
        compare(page.selectedIndex, -1)
        compare(page.selectedUuid, "")
        verify(!page.list.itemAtIndex(1).isSelected)
        page.keyEnterPressed()
        page.keyCommaPressed()
        compare(fakeCore.calls.length, 0)
    }

    function test_enterRightAfterReloadNeverHitsAnotherOrder() {
        const page = makePage(orders([1, 2, 3]))
        page.numpadKeyPressed(2)
        ordersModel.reset(orders([1, 3])) // no chance to settle
        page.keyEnterPressed()
        compare(fakeCore.calls.length, 0)
    }

    function test_lockClearsSelectionForGood() {
        const page = makePage(orders([1, 2, 3]))
        page.numpadKeyPressed(2)
        page.selectedIndex = -1
        page.selectedItem = null
        reload(page, orders([1, 2, 3]))
        compare(page.selectedIndex, -1)
        page.keyEnterPressed()
        compare(fakeCore.calls.length, 0)
    }

    // ---- hints and texts ---------------------------------------------------------

    function test_toolTipsOnVisibleCards() {
        const page = makePage(orders([1, 2]))
        page.showToolTips()
        const card = page.list.itemAtIndex(0)
        verify(findChild(card, "numberToolTip").opened)
        verify(findChild(card, "enterToolTip").opened)
        page.hideToolTips()
        verify(!findChild(card, "numberToolTip").opened)
    }

    function test_orderTextsArePlain() {
        const page = makePage([order(1, { "commentRole": "<b>fast</b>", "hallNameRole": "<i>Hall</i>" })])
        const card = page.list.itemAtIndex(0)
        const comment = findChild(card, "headerComment")
        compare(comment.textFormat, Text.PlainText)
        compare(comment.text, "<b>fast</b>")
        compare(findChild(card, "headerHall").textFormat, Text.PlainText)
        compare(findChild(card, "headerWaiter").text, "Anna Smith")
    }

    // The comment boxes (of the order and of its dishes) are there, with
    // their text in full, on the first draw: rows there when the page is
    // made, or arriving after it.
    function test_commentsOnTheFirstDraw_data() {
        return [{ tag: "rows first", later: false }, { tag: "rows later", later: true }]
    }

    function test_commentsOnTheFirstDraw(data) {
        const row = order(7, { "commentRole": "Allergy: no nuts, no sesame" })
        const items = row.itemModelRole
        items.setValues(0, { "commentRole": "Without onion, please" })
        const page = makePage(data.later ? [] : [row])
        if (data.later) {
            ordersModel.reset([row])
            page.list.forceLayout()
        }
        waitForRendering(page)
        const card = page.list.itemAtIndex(0)
        verify(card !== null)
        const orderBox = findChild(card, "headerCommentBox")
        verify(orderBox.visible && orderBox.width > DpiSettings.scaling(8) && orderBox.height > 0,
               "the order's comment box: %1x%2".arg(orderBox.width).arg(orderBox.height))
        verify(!findChild(card, "headerComment").truncated)
        const itemBox = findChild(card, "commentBox")
        verify(itemBox !== null && itemBox.visible && itemBox.width > DpiSettings.scaling(8) && itemBox.height > 0,
               "the dish's comment box")
        verify(!findChild(itemBox, "commentText").truncated)
    }
}
