import QtQuick
import QtTest
import vl4App

// Each weight the screens ask for draws from its own file of the interface
// font: the same line in black on white carries more ink at Medium than at
// Regular, more at DemiBold, and more again at Bold, each step clearly, and
// each heavier line is wider, as the heavier designs' letters are. A weight
// the family lacks is drawn from the nearest file it has (Medium and DemiBold
// as Regular, pixel for pixel) and Bold as Regular thickened by Qt, which
// keeps Regular's letter widths: with one file bundled the steps below Bold
// were none and the Bold line was as wide as the Regular one.
TestCase {
    id: testCase
    name: "FontWeights"
    width: 760
    height: 240
    visible: true
    when: windowShown

    readonly property string line: "Борщ с пампушками, 2 порции — 450 ₽"
    readonly property var weights: [Font.Normal, Font.Medium, Font.DemiBold, Font.Bold]

    VLFonts {
        id: fonts
    }

    Rectangle {
        anchors.fill: parent
        color: "#FFFFFF"
    }

    Column {
        x: 8
        y: 8
        Repeater {
            id: lines
            model: testCase.weights
            Text {
                required property int modelData
                text: testCase.line
                color: "#000000"
                font.family: fonts.onest
                font.pixelSize: 28
                font.weight: modelData
                height: 56
            }
        }
    }

    // The ink of a line: the darkness of its pixels summed, a black pixel
    // counting 1.
    function inkOf(item) {
        const image = grabImage(item)
        let ink = 0
        for (let y = 0; y < image.height; ++y) {
            for (let x = 0; x < image.width; ++x)
                ink += 1 - Qt.color(image.pixel(x, y)).r
        }
        return ink
    }

    function test_eachWeightDrawsFromItsOwnFile() {
        tryVerify(() => fonts.onest !== "", 20000)
        waitForRendering(lines.itemAt(0))
        const ink = testCase.weights.map((weight, at) => inkOf(lines.itemAt(at)))
        if (typeof screenshotDir !== "undefined" && screenshotDir !== "")
            grabImage(testCase).save(screenshotDir + "/font-weights.png")
        const names = ["Regular", "Medium", "DemiBold", "Bold"]
        const widths = testCase.weights.map((weight, at) => lines.itemAt(at).contentWidth)
        console.log("ink: " + names.map((name, at) => name + " " + ink[at].toFixed(0)).join(", ")
                    + "; widths: " + widths.map(width => width.toFixed(1)).join(", "))
        verify(ink[0] > 500, "the Regular line is drawn (ink %1)".arg(ink[0].toFixed(0)))
        for (let at = 1; at < ink.length; ++at) {
            verify(ink[at] > ink[at - 1] * 1.08,
                   "%1 carries clearly more ink than %2: %3 against %4"
                       .arg(names[at]).arg(names[at - 1]).arg(ink[at].toFixed(0)).arg(ink[at - 1].toFixed(0)))
        }
        verify(ink[2] > ink[0] * 1.25, "DemiBold against Regular: %1 against %2"
                                           .arg(ink[2].toFixed(0)).arg(ink[0].toFixed(0)))
        for (let at = 1; at < widths.length; ++at) {
            verify(widths[at] > widths[at - 1] + 1,
                   "the %1 line is wider than the %2 one: %3 against %4"
                       .arg(names[at]).arg(names[at - 1]).arg(widths[at].toFixed(1)).arg(widths[at - 1].toFixed(1)))
        }
    }
}
