pragma Singleton
// The palette and the font of every screen: a screen names a colour by its use.
import QtQuick

QtObject {
    // Thai needs a family that has its glyphs; this one ships with the Thai font package.
    readonly property string fontFamily: "Loma"

    // A picture that covers the window is decoded at the window's size, rounded up to a step
    // so that resizing the window seldom decodes it again. A screen that loads it ahead asks
    // the same, so both use one entry of the image cache.
    function coverSize(width, height) {
        return Qt.size(Math.ceil(width / 64) * 64, Math.ceil(height / 64) * 64)
    }

    // ---- pages ----
    readonly property color window: "black"
    readonly property color background: "#FDF8F6"
    readonly property color surface: "white"
    // Text and icons on the brand colour or any other coloured fill.
    readonly property color onColor: "white"
    readonly property color ink: "black"
    readonly property color text: "#263238"
    readonly property color mutedText: "#6B7280"
    readonly property var welcomeGradient: ["#0F0F23", "#1A1A2E", "#16213E", "black"]

    // ---- brand ----
    readonly property color brand: "#4577A1"
    readonly property color brandDark: "#2F5878"
    // The focus frame of a button filled with the brand colour.
    readonly property color brandFocus: "#9CC3E4"

    // ---- fields and boxes ----
    readonly property color fieldBackground: "#F7F9FB"
    readonly property color fieldBorder: "#D0D7DE"
    readonly property color bulletBackground: "#F3F4F6"
    readonly property color contactBackground: "#F1F3F5"
    readonly property color boxBackground: "#F5F5F5"
    readonly property color divider: "#E0E0E0"
    // A loading bar's track on a coloured fill.
    readonly property color trackOnColor: "#4DFFFFFF"

    // ---- alerts ----
    readonly property color alert: "#E53935"
    readonly property color alertDark: "#B71C1C"
    readonly property color alertFill: "#F44336"
    readonly property color alertBackground: "#FFEBEE"
    readonly property color alertHint: "#8D3B3B"
    readonly property color alertIcon: "#EF9A9A"
    readonly property color warning: "#FB8C00"
    readonly property color warningBackground: "#FFF3E0"
    readonly property color info: "#0D47A1"
    readonly property color infoBackground: "#E3F2FD"
    readonly property color success: "#43A047"
    readonly property color successBackground: "#E8F5E9"

    // ---- pressed and hovered controls ----
    readonly property color lightenPressed: "#33FFFFFF"
    readonly property color lightenHovered: "#1AFFFFFF"
    readonly property color darkenPressed: "#33000000"
    readonly property color darkenHovered: "#1A000000"
    readonly property color shadePressed: "#22000000"
    readonly property color shadeHovered: "#11000000"
    readonly property color quietHovered: "#EEEEEE"
    readonly property color quietFocused: "#F0F0F0"

    // ---- shadows and scrims ----
    readonly property color softShadow: "#14000000"
    readonly property color cardShadow: "#1A000000"
    readonly property color barShadow: "#22000000"
    readonly property color raisedShadow: "#26000000"
    readonly property color menuShadow: "#33000000"
    readonly property color scrim: "#80000000"
    readonly property color lightScrim: "#40000000"

    // ---- course list ----
    readonly property color listBackground: "#F5F6FA"
    readonly property color barBackground: "#F2F2F3"
    readonly property color accent: "#1E88E5"
    // The focus frame of chips, course buttons and the sidebar's menu button.
    readonly property color focusRing: "#FFB300"
    readonly property color strongText: "#212121"
    readonly property color darkIcon: "#424242"
    readonly property color secondaryText: "#616161"
    readonly property color tertiaryText: "#757575"
    readonly property color hintText: "#9E9E9E"
    readonly property color menuSecondaryText: "#E6000000"
    readonly property color badgeBackground: "#E6FFFFFF"
    readonly property color pillBackground: "#CCFFFFFF"

    // ---- lessons ----
    readonly property color videoBackground: "#1A1A1A"
    readonly property color videoHint: "#B0BEC5"

    // ---- video player ----
    readonly property color playerBackground: "black"
    // The bottom bar's shade at its foot, fading to nothing above.
    readonly property color playerShade: "#B3000000"

    // ---- sidebar ----
    readonly property color sidebarBottom: "#A5B5DD"
    readonly property color glass: "#26FFFFFF"
    readonly property color glassBorder: "#4DFFFFFF"
    readonly property color glassField: "#1AFFFFFF"
    readonly property color glassFieldBorder: "#4D3F51B5"
    readonly property color sidebarIcon: "#3F51B5"
    readonly property color sidebarHint: "#5C6BC0"
    readonly property color sidebarText: "#1A237E"
    readonly property color sidebarSoftText: "#CC1A237E"
}
