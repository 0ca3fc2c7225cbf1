// The filter chips in one scrolling row; a redraw restyles them in place, keeping the
// keyboard focus.
import QtQuick
import QtQuick.Controls
import Varnelo.Shell

ListView {
    id: chipRow
    objectName: "chipRow"
    signal chosen(string label)

    height: 40
    orientation: ListView.Horizontal
    spacing: 8
    clip: true
    boundsBehavior: Flickable.StopAtBounds
    // Ids of this file inside a component, which the 6.4 lint cannot see (qml/.qmllint.ini).
    // qmllint disable unqualified
    delegate: ActionButton {
        id: chip
        required property int index
        required property string label
        required property bool selected
        required property color fillColor
        required property color borderColor
        required property color textColor
        required property bool bold
        objectName: "chip_" + label
        height: 36
        y: 2
        checkable: false
        activeFocusOnTab: true
        text: label
        Accessible.role: Accessible.CheckBox
        Accessible.checkable: true
        Accessible.checked: selected
        Accessible.name: "ตัวกรอง " + label
        onActiveFocusChanged: if (activeFocus) chipRow.positionViewAtIndex(index, ListView.Contain)
        onClicked: chipRow.chosen(label)
        leftPadding: 16
        rightPadding: 16
        background: FocusFrame {
            radius: 18
            color: chip.fillColor
            framed: chip.activeFocus
            frameColor: Style.focusRing
            restingBorderColor: chip.borderColor
            restingBorderWidth: 1
        }
        contentItem: PlainLabel {
            text: chip.label
            color: chip.textColor
            font.bold: chip.bold
            font.pixelSize: 14
            verticalAlignment: Text.AlignVCenter
        }
    }
    // qmllint enable unqualified
}
