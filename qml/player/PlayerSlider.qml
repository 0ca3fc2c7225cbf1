// A thin slider on the picture: the filled part in fillColor, the rest faint white.
import QtQuick
import QtQuick.Controls
import Varnelo.Shell

Slider {
    id: slider
    property color fillColor: Style.onColor

    padding: 0
    implicitHeight: 20

    background: Rectangle {
        x: slider.leftPadding
        y: slider.topPadding + (slider.availableHeight - height) / 2
        width: slider.availableWidth
        height: 4
        radius: 2
        color: Style.trackOnColor
        border.width: slider.activeFocus ? 1 : 0
        border.color: Style.focusRing

        Rectangle {
            width: slider.visualPosition * parent.width
            height: parent.height
            radius: 2
            color: slider.fillColor
        }
    }
    handle: Rectangle {
        x: slider.leftPadding + slider.visualPosition * (slider.availableWidth - width)
        y: slider.topPadding + (slider.availableHeight - height) / 2
        width: slider.pressed || slider.activeFocus || slider.hovered ? 14 : 10
        height: width
        radius: width / 2
        color: slider.fillColor
        border.width: slider.activeFocus ? 2 : 0
        border.color: Style.focusRing
    }
}
