// A button's background: its fill, a resting border if it has one, and the frame that marks
// the keyboard focus.
import QtQuick

Rectangle {
    property bool framed: false
    property color frameColor: "transparent"
    property real frameWidth: 2
    property color restingBorderColor: "transparent"
    property real restingBorderWidth: 0

    border.color: framed ? frameColor : restingBorderColor
    border.width: framed ? frameWidth : restingBorderWidth
}
