import QtQuick
import QtQuick.Controls.Basic
import QtTest
import VlTest
import vl4App

// Long texts stay inside their boxes, checked by geometry at the common
// screen widths: dish names wrap to two lines and are cut at their end,
// never over the status pill, the timer or the next row; the clock stays
// left of times of an hour and more; waiter, table and hall are cut inside
// the card header; status tabs with counts of 100 and more fit.
TestCase {
    id: testCase
    name: "LongTexts"
    width: 1920
    height: 1080
    visible: true
    when: windowShown

    readonly property string longName: "Томлёная говяжья щека в красном вине с пюре из корня сельдерея и соусом демиглас(Порция 350 г)"
    readonly property string longWord: "Суперкалифрагилистикэкспиалидоциозноедлинноеслово без пробелов"
    readonly property string longComment: "Аллергия на орехи у гостя за столом: готовить на отдельной доске, без кунжута и арахисового масла"
    readonly property int hourAgo: Math.floor(Date.now() / 1000) - 5723

    readonly property var widths: [
        { tag: "1024", width: 1024, height: 768 },
        { tag: "1280", width: 1280, height: 776 },
        { tag: "1920", width: 1920, height: 1080 }
    ]

    TestListModel {
        id: itemsModel
        roles: ["uuidRole", "createdAtRole", "orderCreatedAtRole", "commentRole", "menuNameRole",
                "menuImageRole", "menuIconRole", "orderNumberRole", "tableNameRole", "hallNameRole",
                "userFirstNameRole", "userLastNameRole", "quantityRole", "statusRole", "isHasRecipeRole",
                "recipeChangeModelRole", "measurementRole", "receiptUuidRole", "menuIdRole", "isItemDeletedRole"]
    }

    QtObject {
        id: fakeCore
        property QtObject receiptitemspage: QtObject {
            property var receiptItemsViewModel: itemsModel
            function enabled() {}
            function disabled() {}
        }
        function dispatch(name, args, callback) { callback() }
    }

    Component {
        id: pageComponent
        ReceiptItemsPage {
            core: fakeCore
            isGeneralShiftOpened: true
        }
    }

    Component {
        id: departmentRowComponent
        DepartamentReceiptItemDelegate {
            count: 2
            measurement: "порц"
            status: "Не готовится"
            statusColor: "gray"
        }
    }

    Component {
        id: orderRowComponent
        OrderReceiptItemDelegate {
            receiptItemQuantity: 1
            measurement: "порц"
            receiptItemStaus: "Готовится"
            statusColor: "orange"
        }
    }

    Component {
        id: headerComponent
        OrderDelegateHeader {
            delegateNumber: 1
            orderNumber: "19"
            orderTable: "12"
            orderHall: "Летняя веранда с видом на набережную"
            waiterName: "Александра-Виктория Константинопольская-Вишневецкая"
        }
    }

    Component {
        id: recipePageComponent
        RecipePage { core: null }
    }

    Component {
        id: tabsComponent
        DepartamentStatusView {
            statusModel: [
                { "name": "Не готовится", "type": "pending", "color": "gray", "count": 128 },
                { "name": "Готовится", "type": "preparing", "color": "orange", "count": 1024 },
                { "name": "Готово", "type": "ready", "color": "green", "count": 100 }
            ]
        }
    }

    function rectIn(item, other) {
        return item.mapToItem(other, 0, 0, item.width, item.height)
    }

    function verifyInside(inner, outer, what) {
        const slack = 0.5
        verify(inner.x >= outer.x - slack && inner.y >= outer.y - slack
               && inner.x + inner.width <= outer.x + outer.width + slack
               && inner.y + inner.height <= outer.y + outer.height + slack,
               "%1 (%2,%3 %4x%5) leaves its box (%6,%7 %8x%9)".arg(what)
               .arg(inner.x).arg(inner.y).arg(inner.width).arg(inner.height)
               .arg(outer.x).arg(outer.y).arg(outer.width).arg(outer.height))
    }

    function apart(a, b) {
        return a.x + a.width <= b.x + 0.5 || b.x + b.width <= a.x + 0.5
               || a.y + a.height <= b.y + 0.5 || b.y + b.height <= a.y + 0.5
    }

    // The dish name of a row: inside the row, two lines at most, not cut at
    // its start, clear of `others`.
    function verifyName(row, others) {
        const name = findChild(row, "itemName")
        verify(name !== null)
        const box = rectIn(name, row)
        verifyInside(box, Qt.rect(0, 0, row.width, row.height), "the name")
        verify(name.lineCount <= 2, "lines: " + name.lineCount)
        verify(name.contentHeight <= name.height + 0.5, "the name is cut at its start")
        for (const objectName of others) {
            const other = findChild(row, objectName)
            if (other && other.visible)
                verify(apart(box, rectIn(other, row)), "the name runs over " + objectName)
        }
    }

    function verifyClock(icon, time, scope) {
        const iconBox = rectIn(icon, scope)
        const timeBox = rectIn(time, scope)
        const textLeft = timeBox.x + (time.horizontalAlignment === Text.AlignHCenter ? (time.width - time.contentWidth) / 2 : 0)
        verify(iconBox.x + iconBox.width <= textLeft + 0.5,
               "the clock ends at %1, the time «%2» starts at %3".arg(iconBox.x + iconBox.width).arg(time.text).arg(textLeft))
    }

    function test_departmentAndOrderRows_data() {
        return widths
    }

    // The rows of a department column and of an order card (the columns and
    // cards keep their width at every screen width; the rows grow in height).
    function test_departmentAndOrderRows(data) {
        for (const name of [longName, longWord, "Борщ(Порция 300 г)"]) {
            const department = createTemporaryObject(departmentRowComponent, testCase,
                                                     { "width": 388, "receiptItemName": name, "time": String(hourAgo) })
            waitForRendering(department)
            verifyName(department, ["statusPill", "timerBlock"])
            verifyClock(findChild(department, "clockIcon"), findChild(department, "timeText"), department)
            verify(findChild(department, "timeText").text.length === 8)

            const order = createTemporaryObject(orderRowComponent, testCase,
                                                { "width": 388, "receiptItemName": name, "receiptItemTime": String(hourAgo),
                                                  "comment": longComment })
            waitForRendering(order)
            verifyName(order, ["statusPill", "timerBlock", "commentBox"])
            verifyClock(findChild(order, "clockIcon"), findChild(order, "timeText"), order)
            // The comment in full: wrapped, never cut.
            const comment = findChild(order, "commentText")
            verify(!comment.truncated)
            verifyInside(rectIn(comment, order), Qt.rect(0, 0, order.width, order.height), "the comment")
        }
    }

    // A comment too long for the card even at the smallest size is cut, and
    // a tap opens it in full.
    function test_overlongCommentOpensInFull() {
        const essay = (longComment + " ").repeat(8).trim()
        itemsModel.reset([{
            "uuidRole": "u0", "createdAtRole": hourAgo, "orderCreatedAtRole": hourAgo, "commentRole": essay,
            "menuNameRole": longName, "menuImageRole": "", "menuIconRole": "", "orderNumberRole": 19,
            "tableNameRole": "12", "hallNameRole": "Зал", "userFirstNameRole": "Анна", "userLastNameRole": "Петрова",
            "quantityRole": 1, "statusRole": "pending", "isHasRecipeRole": false, "recipeChangeModelRole": null,
            "measurementRole": "порц", "receiptUuidRole": "r", "menuIdRole": 105, "isItemDeletedRole": false
        }])
        const page = createTemporaryObject(pageComponent, testCase, { "width": 1024, "height": 768 })
        page.grid.forceLayout()
        waitForRendering(page)
        const card = page.grid.itemAtIndex(0).card
        verify(findChild(card, "commentBubble").isCut)
        mouseClick(findChild(card, "commentArea"))
        const dialog = findChild(page, "commentDialog")
        verify(dialog !== null)
        compare(dialog.body, essay)
        dialog.rejected()
    }

    function test_orderHeader() {
        const header = createTemporaryObject(headerComponent, testCase,
                                             { "width": 388, "orderTimeStart": hourAgo, "inWorkTime": "01:35:23",
                                               "comment": longComment })
        waitForRendering(header)
        const bounds = Qt.rect(0, 0, header.width, header.height)
        for (const part of ["headerWaiter", "headerTable", "headerHall", "headerComment"]) {
            const text = findChild(header, part)
            verifyInside(rectIn(text, header), bounds, part)
        }
        compare(findChild(header, "headerTable").truncated, false)
        verify(findChild(header, "headerWaiter").truncated)
        verify(!findChild(header, "headerComment").truncated)
        verify(apart(rectIn(findChild(header, "headerPlaceBlock"), header), rectIn(findChild(header, "headerInWorkTime"), header)))
        verifyClock(findChild(header, "headerStopwatchIcon"), findChild(header, "headerInWorkTime"), header)
    }

    function test_statusTabsWithLargeCounts() {
        const tabs = createTemporaryObject(tabsComponent, testCase, { "width": 388 })
        waitForRendering(tabs)
        for (const type of ["pending", "preparing", "ready"]) {
            const tab = findChild(tabs, "statusTab_" + type)
            for (const part of ["tabCaption", "tabBadge"])
                verifyInside(rectIn(findChild(tab, part), tab), Qt.rect(0, 0, tab.width, tab.height), type + " " + part)
        }
    }

    function cleanup() {
        Theme.theme = "dark"
    }

    // Every common width in both themes.
    function widthsAndThemes() {
        const rows = []
        for (const theme of ["dark", "light"]) {
            for (const size of widths)
                rows.push({ tag: size.tag + " " + theme, width: size.width, height: size.height, theme: theme })
        }
        return rows
    }

    // The order and table numbers of a card header are never cut: whole,
    // inside the header and clear of the stopwatch. The hall gives way.
    function verifyNumbersWhole(header, table) {
        const bounds = Qt.rect(0, 0, header.width, header.height)
        const stopwatch = rectIn(findChild(header, "headerInWorkTime").parent, header)
        for (const part of ["headerOrderNumber", "headerTable"]) {
            const text = findChild(header, part)
            verify(text.visible, part + " is hidden")
            verify(!text.truncated, part + " «" + text.text + "» is cut")
            verify(text.contentWidth <= text.width + 0.5,
                   "%1 «%2» needs %3, has %4".arg(part).arg(text.text).arg(text.contentWidth).arg(text.width))
            const box = rectIn(text, header)
            verifyInside(box, bounds, part)
            verify(apart(box, stopwatch), part + " runs under the stopwatch")
        }
        compare(findChild(header, "headerTable").text, table + " стол")
        const hall = findChild(header, "headerHall")
        if (hall.visible) {
            verifyInside(rectIn(hall, header), bounds, "the hall")
            verify(apart(rectIn(hall, header), stopwatch), "the hall runs under the stopwatch")
            verify(apart(rectIn(hall, header), rectIn(findChild(header, "headerTable"), header)), "the hall runs over the table")
        }
    }

    function test_receiptItemCards_data() {
        return widthsAndThemes()
    }

    function test_receiptItemCards(data) {
        const rows = []
        for (let i = 0; i < 9; ++i) {
            rows.push({
                "uuidRole": "u" + i, "createdAtRole": hourAgo, "orderCreatedAtRole": hourAgo,
                "commentRole": i % 2 ? longComment : "", "menuNameRole": i % 3 === 2 ? longWord : longName,
                "menuImageRole": "", "menuIconRole": "", "orderNumberRole": 19, "tableNameRole": "12",
                "hallNameRole": "Летняя веранда с видом на набережную", "userFirstNameRole": "Александра-Виктория",
                "userLastNameRole": "Константинопольская-Вишневецкая", "quantityRole": 2, "statusRole": "pending",
                "isHasRecipeRole": i % 2 === 0, "recipeChangeModelRole": null, "measurementRole": "порц",
                "receiptUuidRole": "r", "menuIdRole": 105, "isItemDeletedRole": i === 4
            })
        }
        itemsModel.reset(rows)
        Theme.theme = data.theme
        const page = createTemporaryObject(pageComponent, testCase, { "width": data.width, "height": data.height })
        page.grid.forceLayout()
        waitForRendering(page)
        for (let i = 0; i < 9; ++i) {
            const card = page.grid.itemAtIndex(i).card
            verifyName(card, ["recipeBook", "cancelMark", "commentBubble"])
            verifyNumbersWhole(findChild(card, "receiptItemHeader"), "12")
            const cancel = findChild(card, "cancelMark")
            if (cancel.visible) {
                verifyInside(rectIn(cancel, card), Qt.rect(0, 0, card.width, card.height), "the cancel mark")
                verify(apart(rectIn(cancel, card), rectIn(findChild(card, "headerWaiter"), card)),
                       "the cancel mark covers the waiter's name")
            }
            const bubble = findChild(card, "commentBubble")
            if (bubble.visible) {
                verifyInside(rectIn(bubble, card), rectIn(findChild(card, "statusButton"), card).y > 0
                             ? Qt.rect(0, 0, card.width, rectIn(findChild(card, "statusButton"), card).y)
                             : Qt.rect(0, 0, card.width, card.height), "the comment")
                // The comment in full, wrapped: no word of it is lost.
                const comment = findChild(card, "commentText")
                verify(!bubble.isCut && !comment.truncated, "the comment is cut on card " + i)
                verify(comment.lineCount > 1, "the comment does not wrap on card " + i)
                verifyInside(rectIn(comment, card), rectIn(bubble, card), "the comment text")
            }
            verify(bubble.visible === (i % 2 === 1), "the comment box of card " + i)
        }
    }
    // The recipe page shows the whole name (with its portion in brackets)
    // and the whole comment, wrapped inside the page, with the details below.
    function test_recipePage_data() {
        return widths
    }

    function test_recipePage(data) {
        const comment = [longComment, longComment, longComment].join("; ")
        const page = createTemporaryObject(recipePageComponent, testCase, {
            "width": data.width, "height": data.height, "receiptItemName": longName, "receiptItemComment": comment
        })
        waitForRendering(page)
        const scroll = findChild(page, "recipeScroll")
        const name = findChild(page, "itemName")
        verify(!name.truncated, "the name is cut: " + name.lineCount + " lines")
        verifyInside(rectIn(name, scroll), Qt.rect(0, 0, scroll.width, scroll.height), "the name")
        const text = findChild(page, "commentText")
        const row = findChild(page, "commentRow")
        compare(text.text, comment)
        verify(!text.truncated)
        verify(text.lineCount > 1, "the comment does not wrap")
        verifyInside(rectIn(text, scroll), Qt.rect(0, 0, scroll.width, scroll.height), "the comment")
        verifyInside(rectIn(text, row), Qt.rect(0, 0, row.width, row.height), "the comment in its row")
    }
}
