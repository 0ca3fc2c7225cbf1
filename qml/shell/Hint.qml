// A short hint over its control, while shown; its text is a plain label like every other.
import QtQuick
import QtQuick.Controls

ToolTip {
    id: hint
    contentItem: PlainLabel {
        text: hint.text
        font: hint.font
        wrapMode: Text.Wrap
        color: hint.palette.toolTipText
    }
}
