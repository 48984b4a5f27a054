// Colours and sizes of the head unit's screens (1280x720).
pragma Singleton
import QtQuick 2.15

QtObject {
    readonly property int screenWidth: 1280
    readonly property int screenHeight: 720
    readonly property int statusHeight: 52
    readonly property int railWidth: 132

    readonly property color background: "#0F1720"
    readonly property color panel: "#16202B"
    readonly property color card: "#1D2936"
    readonly property color cardHigh: "#253445"
    readonly property color line: "#2C3B4D"
    readonly property color accent: "#2FA8FF"
    readonly property color accentDim: "#1C5E8E"
    readonly property color text: "#E8EEF5"
    readonly property color subtext: "#8FA3B8"
    readonly property color danger: "#FF5A5F"
    readonly property color ok: "#3ECF8E"
    readonly property color warn: "#FFB547"
    readonly property color bubbleOut: "#1F6FB2"
    readonly property color bubbleIn: "#2A3A4C"

    readonly property int fontSmall: 16
    readonly property int fontNormal: 20
    readonly property int fontLarge: 26
    readonly property int fontTitle: 30

    // A steady colour per id or name, for avatars.
    function tint(key) {
        var palette = ["#E57373", "#F06292", "#BA68C8", "#7986CB", "#4FC3F7", "#4DB6AC",
                       "#81C784", "#DCE775", "#FFB74D", "#A1887F"];
        var s = String(key || "");
        var h = 0;
        for (var i = 0; i < s.length; ++i)
            h = (h * 31 + s.charCodeAt(i)) % 1000003;
        return palette[h % palette.length];
    }

    // "yyyyMMddhhmmss" as "dd.MM. hh:mm" (today: "hh:mm").
    function stamp(text) {
        var t = String(text || "");
        if (!/^\d{14}$/.test(t))
            return t;
        var d = new Date(+t.substr(0, 4), +t.substr(4, 2) - 1, +t.substr(6, 2), +t.substr(8, 2), +t.substr(10, 2));
        var now = new Date();
        var hm = t.substr(8, 2) + ":" + t.substr(10, 2);
        if (d.toDateString() === now.toDateString())
            return hm;
        return t.substr(6, 2) + "." + t.substr(4, 2) + ". " + hm;
    }
}
