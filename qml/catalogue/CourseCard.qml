// One course: a coloured upper part (badge, name, last-viewed pill) and a white lower part
// (three rows of figures and the button). Every text and state comes from the card's map.
import QtQuick
import QtQuick.Controls

FocusScope {
    id: card
    property var info: ({})
    property bool compact: false
    property bool tappable: info.tappable === true
    signal tapped(bool fromButton)

    readonly property color categoryColor: info.categoryColor || "#388E3C"
    readonly property int pad: compact ? 4 : 12

    component Figure: Column {
        property string label
        property string value
        property bool small: false
        spacing: 1
        Label { text: parent.label; color: "#757575"; font.pixelSize: parent.small ? 9 : 12; width: parent.width; elide: Text.ElideRight }
        Label { text: parent.value; color: "#212121"; font.pixelSize: parent.small ? 10 : 13; font.weight: Font.DemiBold; width: parent.width; elide: Text.ElideRight }
    }

    Accessible.role: Accessible.Grouping
    Accessible.name: (info.name || "") + ", " + (info.buttonText || "")

    // Soft shadow.
    Rectangle {
        anchors.fill: body
        anchors.topMargin: 2
        anchors.leftMargin: 1
        anchors.rightMargin: -1
        anchors.bottomMargin: -3
        radius: 12
        color: "#1A000000"
    }

    Rectangle {
        id: body
        anchors.fill: parent
        radius: 12
        color: "white"
        clip: true

        MouseArea {
            anchors.fill: parent
            enabled: card.tappable && info.buttonEnabled === true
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
                    width: badgeText.implicitWidth + 12
                    height: badgeText.implicitHeight + 4
                    radius: height / 2
                    color: "#E6FFFFFF"
                    Label {
                        id: badgeText
                        anchors.centerIn: parent
                        text: info.badge || "อื่นๆ"
                        color: card.categoryColor
                        font.bold: true
                        font.pixelSize: card.compact ? 8 : 10
                    }
                }
                Label {
                    objectName: "cardName"
                    width: parent.width
                    text: info.name || ""
                    color: "white"
                    font.bold: true
                    font.pixelSize: card.compact ? 14 : 20
                    maximumLineCount: 2
                    wrapMode: Text.Wrap
                    elide: Text.ElideRight
                }
                Rectangle {
                    objectName: "lastPlayPill"
                    visible: info.showLastPlayLine === true
                    width: pillRow.implicitWidth + 10
                    height: pillRow.implicitHeight + 4
                    radius: height / 2
                    color: "#CCFFFFFF"
                    Row {
                        id: pillRow
                        anchors.centerIn: parent
                        spacing: 3
                        CatalogueIcon { name: "history"; size: card.compact ? 9 : 11; color: card.categoryColor; anchors.verticalCenter: parent.verticalCenter }
                        Label {
                            text: info.lastViewTime || ""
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
                    Figure { small: card.compact; width: parent.width / 2; label: "เวลาบทเรียน"; value: info.lessonTime || "" }
                    Figure { small: card.compact; width: parent.width / 2; label: "เวลาที่เรียนได้"; value: info.studyTime || "" }
                }
                Row {
                    width: parent.width
                    Figure { small: card.compact; width: parent.width / 2; label: "เวลาที่เหลือ"; value: info.timeLeft || "" }
                    Figure { small: card.compact; width: parent.width / 2; label: "วันที่เหลือ"; value: info.daysLeft || "" }
                }
                Row {
                    width: parent.width
                    Figure { small: card.compact; width: parent.width / 2; label: "วันหมดอายุ"; value: info.expiryDate || "" }
                }
            }

            Button {
                id: button
                objectName: "cardButton"
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                anchors.margins: card.pad
                height: card.compact ? 28 : 44
                enabled: card.tappable && info.buttonEnabled === true
                focus: true
                activeFocusOnTab: enabled
                Accessible.name: (info.name || "") + ": " + (info.buttonText || "")
                Accessible.onPressAction: if (enabled) clicked()
                Keys.onReturnPressed: if (enabled) clicked()
                Keys.onEnterPressed: if (enabled) clicked()
                onClicked: card.tapped(true)
                background: Rectangle {
                    radius: 8
                    color: info.buttonColor || "#424242"
                    opacity: button.enabled || info.expired ? 1 : 0.6
                    border.width: button.activeFocus ? 2 : 0
                    border.color: "#FFB300"
                }
                contentItem: Row {
                    spacing: 6
                    Item { width: Math.max(0, (button.availableWidth - buttonText.implicitWidth - 22) / 2); height: 1 }
                    Label {
                        id: buttonText
                        text: info.buttonText || ""
                        color: "white"
                        font.bold: true
                        font.pixelSize: card.compact ? 12 : 16
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    CatalogueIcon {
                        name: info.buttonIcon || "forward-arrow"
                        color: "white"
                        size: card.compact ? 12 : 16
                        anchors.verticalCenter: parent.verticalCenter
                    }
                }
            }
        }
    }
}
