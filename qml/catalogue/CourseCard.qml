// One course: a coloured upper part (badge, name, last-viewed pill) and a white lower part
// (three rows of figures and the button). A delegate of a row's cards model: every text and
// state is one of its roles.
import QtQuick
import QtQuick.Controls
import Varnelo.Shell

FocusScope {
    id: card
    required property string key
    required property bool tappable
    required property string name
    required property bool expired
    required property string badge
    required property color categoryColor
    required property string lastViewTime
    required property bool showLastPlayLine
    required property string lessonTime
    required property string studyTime
    required property string timeLeft
    required property string daysLeft
    required property string expiryDate
    required property string buttonText
    required property string buttonIcon
    required property color buttonColor
    required property bool buttonEnabled
    property bool compact: false
    signal tapped(bool fromButton)

    readonly property int pad: compact ? 4 : 12

    component Figure: Column {
        property string label
        property string value
        property bool small: false
        spacing: 1
        PlainLabel { text: parent.label; color: Style.tertiaryText; font.pixelSize: parent.small ? 9 : 12; width: parent.width; elide: Text.ElideRight }
        PlainLabel { text: parent.value; color: Style.strongText; font.pixelSize: parent.small ? 10 : 13; font.weight: Font.DemiBold; width: parent.width; elide: Text.ElideRight }
    }

    Accessible.role: Accessible.Grouping
    Accessible.name: card.name + ", " + card.buttonText

    // Soft shadow.
    Rectangle {
        anchors.fill: body
        anchors.topMargin: 2
        anchors.leftMargin: 1
        anchors.rightMargin: -1
        anchors.bottomMargin: -3
        radius: 12
        color: Style.cardShadow
    }

    Rectangle {
        id: body
        anchors.fill: parent
        radius: 12
        color: Style.surface
        clip: true

        MouseArea {
            anchors.fill: parent
            enabled: card.tappable && card.buttonEnabled
            cursorShape: enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
            onClicked: card.tapped(false)
        }

        Rectangle {
            id: upper
            width: parent.width
            // The share of the card, but never less than its badge, name and last-viewed line
            // need: on small cards 30 % would cut the name.
            height: Math.max(parent.height * (card.compact ? 0.3 : 0.4), upperColumn.implicitHeight + 2 * card.pad)
            color: card.categoryColor
            radius: 12
            // Square lower corners.
            Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 12; color: parent.color }

            Column {
                id: upperColumn
                anchors.fill: parent
                anchors.margins: card.pad
                spacing: card.compact ? 2 : 8
                clip: true

                Rectangle {
                    objectName: "cardBadge"
                    width: Math.min(badgeText.implicitWidth, upperColumn.width - 12) + 12
                    height: badgeText.implicitHeight + 4
                    radius: height / 2
                    color: Style.badgeBackground
                    PlainLabel {
                        id: badgeText
                        anchors.centerIn: parent
                        width: Math.min(implicitWidth, upperColumn.width - 12)
                        text: card.badge
                        color: card.categoryColor
                        font.bold: true
                        font.pixelSize: card.compact ? 8 : 10
                    }
                }
                PlainLabel {
                    objectName: "cardName"
                    width: parent.width
                    text: card.name
                    color: Style.onColor
                    font.bold: true
                    font.pixelSize: card.compact ? 14 : 20
                    maximumLineCount: 2
                    wrapMode: Text.Wrap
                    elide: Text.ElideRight
                }
                Rectangle {
                    objectName: "lastPlayPill"
                    visible: card.showLastPlayLine
                    width: pillRow.implicitWidth + 10
                    height: pillRow.implicitHeight + 4
                    radius: height / 2
                    color: Style.pillBackground
                    Row {
                        id: pillRow
                        anchors.centerIn: parent
                        spacing: 3
                        Icon { name: "history"; size: card.compact ? 9 : 11; color: card.categoryColor; anchors.verticalCenter: parent.verticalCenter }
                        PlainLabel {
                            text: card.lastViewTime
                            color: card.categoryColor
                            font.pixelSize: card.compact ? 7 : 8
                            font.weight: Font.Medium
                            anchors.verticalCenter: parent.verticalCenter
                        }
                    }
                }
            }
        }

        Item {
            id: lower
            anchors.top: upper.bottom
            anchors.bottom: parent.bottom
            width: parent.width

            Column {
                id: figures
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.margins: card.pad
                spacing: card.compact ? 2 : 12

                Row {
                    width: parent.width
                    Figure { small: card.compact; width: parent.width / 2; label: "เวลาบทเรียน"; value: card.lessonTime }
                    Figure { small: card.compact; width: parent.width / 2; label: "เวลาที่เรียนได้"; value: card.studyTime }
                }
                Row {
                    width: parent.width
                    Figure { small: card.compact; width: parent.width / 2; label: "เวลาที่เหลือ"; value: card.timeLeft }
                    Figure { small: card.compact; width: parent.width / 2; label: "วันที่เหลือ"; value: card.daysLeft }
                }
                Row {
                    width: parent.width
                    Figure { small: card.compact; width: parent.width / 2; label: "วันหมดอายุ"; value: card.expiryDate }
                }
            }

            ActionButton {
                id: button
                objectName: "cardButton"
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                anchors.margins: card.pad
                height: card.compact ? 28 : 44
                enabled: card.tappable && card.buttonEnabled
                focus: true
                activeFocusOnTab: enabled
                Accessible.name: card.name + ": " + card.buttonText
                onClicked: card.tapped(true)
                background: FocusFrame {
                    radius: 8
                    color: card.buttonColor
                    opacity: button.enabled || card.expired ? 1 : 0.6
                    framed: button.activeFocus
                    frameColor: Style.focusRing
                }
                contentItem: Row {
                    spacing: 6
                    Item { width: Math.max(0, (button.availableWidth - buttonText.implicitWidth - 22) / 2); height: 1 }
                    PlainLabel {
                        id: buttonText
                        text: card.buttonText
                        color: Style.onColor
                        font.bold: true
                        font.pixelSize: card.compact ? 12 : 16
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    Icon {
                        name: card.buttonIcon
                        color: Style.onColor
                        size: card.compact ? 12 : 16
                        anchors.verticalCenter: parent.verticalCenter
                    }
                }
            }
        }
    }
}
