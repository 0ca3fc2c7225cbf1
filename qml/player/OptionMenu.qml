// A choice over the picture: a symbol and the current choice, opening the list of choices. The
// speed and the quality are two of them.
import QtQuick
import QtQuick.Controls
import Varnelo.Shell

ComboBox {
    id: menu
    property string iconName
    // Read before the choice: "ความเร็ว 1.0x".
    property string accessiblePrefix
    property color boxColor: Style.scrim
    property color boxBorderColor: "transparent"

    implicitWidth: 96
    implicitHeight: 32
    leftPadding: 8
    rightPadding: 24
    Accessible.name: menu.accessiblePrefix + displayText

    contentItem: Row {
        spacing: 6
        Icon {
            name: menu.iconName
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
