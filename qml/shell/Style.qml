pragma Singleton
// Colours and the font shared by the screens.
import QtQuick

QtObject {
    // Thai needs a family that has its glyphs; this one ships with the Thai font package.
    readonly property string fontFamily: "Loma"
    readonly property color brand: "#4577A1"
    readonly property color brandDark: "#2F5878"
    readonly property color background: "#FDF8F6"
    readonly property color text: "#263238"
    readonly property color mutedText: "#6B7280"
    readonly property color errorBackground: "#FFEBEE"
    readonly property color errorBorder: "#E53935"
    readonly property color errorText: "#B71C1C"
    readonly property color orange: "#FF9800"
}
