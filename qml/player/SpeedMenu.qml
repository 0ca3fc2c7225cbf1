// The speed choice: a speed symbol and the current speed, opening the list of the four speeds.
import QtQuick
import QtQuick.Controls
import Varnelo.Shell

ComboBox {
    id: menu
    objectName: "speedMenu"
    // The inline player or the full-screen page's logic.
    required property QtObject controls
    property color boxColor: Style.scrim
    property color boxBorderColor: "transparent"

    model: controls.speedOptions
    currentIndex: controls.speedIndex
    displayText: currentIndex >= 0 ? currentText : controls.speed + "x"
    onActivated: (index) => menu.controls.setSpeedIndex(index)
    implicitWidth: 96
    implicitHeight: 32
    leftPadding: 8
    rightPadding: 24
    Accessible.name: "ความเร็ว " + displayText

    contentItem: Row {
        spacing: 6
        Icon {
            name: "speed"
            size: 16
            color: Style.onColor
            anchors.verticalCenter: parent.verticalCenter
        }
        Label {
            text: menu.displayText
            color: Style.onColor
            font.pixelSize: 13
            anchors.verticalCenter: parent.verticalCenter
        }
    }
    indicator: Icon {
        x: menu.width - width - 6
        anchors.verticalCenter: parent.verticalCenter
        name: "chevronDown"
        size: 14
        color: Style.onColor
    }
    background: FocusFrame {
        radius: 6
        color: menu.boxColor
        restingBorderColor: menu.boxBorderColor
        restingBorderWidth: 1
        framed: menu.activeFocus
        frameColor: Style.focusRing
    }
}
