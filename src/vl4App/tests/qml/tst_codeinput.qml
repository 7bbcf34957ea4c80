import QtQuick
import QtTest
import vl4App

TestCase {
    id: testCase
    name: "CodeInput"
    width: 600
    height: 300
    visible: true
    when: windowShown

    Component {
        id: otpComponent
        VLOTPInput {}
    }

    SignalSpy { id: filledSpy; signalName: "filled" }

    function makeInput(properties) {
        const input = createTemporaryObject(otpComponent, testCase, properties || {})
        filledSpy.clear()
        filledSpy.target = input
        return input
    }

    function cellTexts(input) {
        const texts = []
        for (let i = 0; i < input.children.length; ++i) {
            const child = input.children[i]
            if (child.hasOwnProperty("record"))
                texts.push(child.text)
        }
        return texts
    }

    function outlined(input) {
        const result = []
        for (let i = 0; i < input.children.length; ++i) {
            const child = input.children[i]
            if (child.hasOwnProperty("record"))
                result.push(child.background.border.width > 0)
        }
        return result
    }

    function test_entry_data() {
        return [
            { tag: "one letter", letters: ["1"], password: "1", cells: ["1", "", "", ""], outline: [false, true, false, false], filled: 0 },
            { tag: "two letters", letters: ["1", "2"], password: "12", cells: ["•", "2", "", ""], outline: [false, false, true, false], filled: 0 },
            { tag: "full", letters: ["1", "2", "3", "4"], password: "1234", cells: ["•", "•", "•", "4"], outline: [false, false, false, false], filled: 1 },
            { tag: "over full", letters: ["1", "2", "3", "4", "5"], password: "1234", cells: ["•", "•", "•", "4"], outline: [false, false, false, false], filled: 2 },
            { tag: "digit as number", letters: [7, 0], password: "70", cells: ["•", "0", "", ""], outline: [false, false, true, false], filled: 0 }
        ]
    }

    function test_entry(data) {
        const input = makeInput({ maskInterval: 10000 })
        for (const letter of data.letters)
            input.addLetter(letter)
        compare(input.password, data.password)
        compare(input.model.length, data.password.length)
        compare(JSON.stringify(cellTexts(input)), JSON.stringify(data.cells))
        compare(JSON.stringify(outlined(input)), JSON.stringify(data.outline))
        compare(filledSpy.count, data.filled)
        compare(input.isFull(), data.password.length === 4)
    }

    function test_emptyHasNoOutline() {
        const input = makeInput()
        compare(JSON.stringify(outlined(input)), JSON.stringify([false, false, false, false]))
        input.isError = true
        compare(JSON.stringify(outlined(input)), JSON.stringify([true, true, true, true]))
        compare(String(input.children[0].background.border.color), String(Theme.colorRed))
    }

    function test_popLetter() {
        const input = makeInput({ maskInterval: 10000 })
        input.popLetter()
        compare(input.password, "")
        compare(filledSpy.count, 0)
        input.addLetter("1")
        input.addLetter("2")
        input.popLetter()
        compare(input.password, "1")
        compare(input.model.length, 1)
        compare(JSON.stringify(cellTexts(input)), JSON.stringify(["•", "", "", ""]))
    }

    function test_masksAfterInterval() {
        const input = makeInput({ maskInterval: 60 })
        input.addLetter("5")
        compare(cellTexts(input)[0], "5")
        tryCompare(input.children[0], "text", "•", 20000)
        compare(input.model[0].isNew, false)
    }

    function test_nextLetterMasksPrevious() {
        const input = makeInput({ maskInterval: 80 })
        input.addLetter("1")
        wait(20)
        input.addLetter("2")
        compare(JSON.stringify(cellTexts(input)), JSON.stringify(["•", "2", "", ""]))
        tryCompare(input.children[1], "text", "•", 20000)
    }

    function test_resetStopsMasking() {
        const input = makeInput({ maskInterval: 50 })
        input.addLetter("1")
        input.addLetter("2")
        input.reset()
        compare(input.password, "")
        compare(JSON.stringify(cellTexts(input)), JSON.stringify(["", "", "", ""]))
        wait(80)
        compare(JSON.stringify(cellTexts(input)), JSON.stringify(["", "", "", ""]))
        input.addLetter("3")
        compare(cellTexts(input)[0], "3")
    }

    function test_emptyLetterIgnored() {
        const input = makeInput()
        ignoreWarning(/VLOTPInput: empty letter ignored/)
        ignoreWarning(/VLOTPInput: empty letter ignored/)
        input.addLetter("")
        input.addLetter(undefined)
        compare(input.password, "")
        compare(input.model.length, 0)
    }

    function test_lengthAndMask() {
        const input = makeInput({ length: 6, maskSymbol: "*", maskInterval: 10000 })
        compare(cellTexts(input).length, 6)
        for (const letter of ["1", "2", "3", "4", "5", "6"])
            input.addLetter(letter)
        compare(filledSpy.count, 1)
        compare(cellTexts(input)[0], "*")
    }
}
