// The speed choice: a speed symbol and the current speed, opening the list of the four speeds.
import QtQuick
import QtQuick.Controls
import Varnelo
import Varnelo.Shell

ComboBox {
    id: menu
    objectName: "speedMenu"
    // The inline player or the full-screen page's logic.
    required property PlayerControls controls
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
        PlainLabel {
            text: menu.displayText
            color: Style.onColor
            font.pixelSize: 13
            anchors.verticalCenter: parent.verticalCenter
        }
    }
    // Ids of this file inside a component, which the 6.4 lint cannot see (qml/.qmllint.ini).
    // qmllint disable unqualified
    delegate: ItemDelegate {
        id: entry
        required property int index
        required property string modelData
        width: ListView.view ? ListView.view.width : menu.width
        text: modelData
        highlighted: menu.highlightedIndex === index
        hoverEnabled: menu.hoverEnabled
        font.weight: menu.currentIndex === index ? Font.DemiBold : Font.Normal
        contentItem: PlainLabel {
            text: entry.text
            font: entry.font
            color: entry.highlighted ? entry.palette.highlightedText : entry.palette.text
            verticalAlignment: Text.AlignVCenter
        }
    }
    // qmllint enable unqualified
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
