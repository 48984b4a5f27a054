/*
 * Turns the argument list into a SimOptions value and holds the text shown for help. parse()
 * registers the options, lets QCommandLineParser split the arguments, copies the results into
 * plain fields, and then refuses combinations that do not fit together. No path is opened or
 * checked here; a path that was not given is an empty string. A caller looks at ok first, then at
 * helpShown, and only then at the other fields, because an early return leaves these at their
 * defaults.
 */
#include "SimOptions.h"

#include <QCommandLineParser>

namespace {

QCommandLineOption headlessOption()
{
    return {QStringLiteral("headless"), QStringLiteral("Run without a window (offscreen platform).")};
}

// The one list of options the parser accepts: a name missing here makes parse() fail as unknown.
// An option with a third string takes a value, one without is a plain flag. usage() does not draw
// on these descriptions, so a change here needs the same change there.
void addOptions(QCommandLineParser& parser)
{
    parser.addHelpOption();
    parser.addOption(headlessOption());
    parser.addOption({QStringLiteral("script"),
                      QStringLiteral("JavaScript file to run against the controller (headless)."),
                      QStringLiteral("FILE.js")});
    parser.addOption({QStringLiteral("world"), QStringLiteral("World JSON file of the simulated service."),
                      QStringLiteral("FILE.json")});
    // The default named in the description is not filled in by the parser: without --root,
    // rootPath stays empty.
    parser.addOption({QStringLiteral("root"),
                      QStringLiteral("Root folder for every file of the plug-in and the platform "
                                     "(default: a fresh temporary folder, removed at exit)."),
                      QStringLiteral("DIR")});
    parser.addOption({QStringLiteral("plugin"),
                      QStringLiteral("Path of libvoyantaCtrl.so (default: $VOYANTA_PLUGIN, else "
                                     "../lib/libvoyantaCtrl.so beside this program)."),
                      QStringLiteral("PATH")});
    parser.addOption({QStringLiteral("verbose"), QStringLiteral("Print every log line and host status.")});
    parser.addOption({QStringLiteral("demo"), QStringLiteral("Play the scripted demo tour.")});
    parser.addOption({QStringLiteral("qml"), QStringLiteral("Folder of the HMI's own screens (DIR/main.qml)."),
                      QStringLiteral("DIR")});
    parser.addOption(
        {QStringLiteral("record"), QStringLiteral("Write the session as JSON lines."), QStringLiteral("FILE")});
    parser.addOption({QStringLiteral("replay"), QStringLiteral("Play a recorded session back and compare."),
                      QStringLiteral("FILE")});
    // The value name is only descriptive text; the parser takes any word, and parse() checks it.
    parser.addOption({QStringLiteral("speed"), QStringLiteral("Replay speed: recorded (default) or full."),
                      QStringLiteral("recorded|full")});
}

} // namespace

QString SimOptions::usage()
{
    // Written out: QCommandLineParser::helpText() needs a QCoreApplication,
    // and the command line is read before one exists.
    return QStringLiteral(
        "Usage: voyanta-sim [--qml DIR] [--record FILE] [--world FILE.json] [--root DIR]\n"
        "       voyanta-sim --headless --script FILE.js [--qml DIR] [--record FILE] [...]\n"
        "       voyanta-sim --demo [--shots DIR] [--qml DIR] [--record FILE] [...]\n"
        "       voyanta-sim --headless --replay FILE [--speed full] [--world FILE.json]\n"
        "Loads libvoyantaCtrl.so as the head unit does and drives it against a simulated world.\n"
        "\n"
        "  --headless          run without a window (offscreen platform)\n"
        "  --script FILE.js    JavaScript run against the controller; exit code 0 at its end,\n"
        "                      the code of sim.exit(code), 1 on an uncaught error\n"
        "  --qml DIR           show DIR/main.qml (and what it imports) in place of our screens,\n"
        "                      with the same voyantaCtrl; reloads when a file under DIR changes,\n"
        "                      keeping the controller's and the world's state; QML errors and\n"
        "                      warnings are shown in the window and printed as FILE:LINE\n"
        "  --record FILE       write every input (calls on the controller, world controls,\n"
        "                      answers and pushes of the account client) and output (requests\n"
        "                      to the platform, signals to QML) as JSON lines with times\n"
        "  --replay FILE       play a recorded session's inputs back (no script needed); exit\n"
        "                      code 0 when every output is the recorded one, 1 naming the first\n"
        "                      that differs, 2 when the file cannot be replayed\n"
        "  --speed full        replay without the recorded pauses (default: recorded)\n"
        "  --world FILE.json   world of the simulated service (default: the embedded one;\n"
        "                      a replay takes the recorded world file unless one is given)\n"
        "  --root DIR          root folder for every file of the plug-in and the platform\n"
        "                      (default: a fresh temporary folder, removed at exit)\n"
        "  --plugin PATH       libvoyantaCtrl.so to load (default: $VOYANTA_PLUGIN, else\n"
        "                      ../lib/libvoyantaCtrl.so beside this program)\n"
        "  --verbose           print every log line and the host status\n"
        "  --demo              play the scripted demo tour\n"
        "  -h, --help          show this text\n"
        "\n"
        "Exit code 2: the command line, a file it names or the plug-in could not be used.\n"
        "\n"
        "Example (see sim/README.md):\n"
        "  voyanta-sim --qml ~/hmi/screens --record today.jsonl      work on the screens; each\n"
        "                                                            save reloads them\n"
        "  voyanta-sim --headless --replay today.jsonl --speed full  the session again, compared\n");
}

// The first argument is taken as the program's name and skipped, so the list must include it.
SimOptions SimOptions::parse(const QStringList& arguments)
{
    SimOptions o;
    QCommandLineParser parser;
    addOptions(parser);
    // QCommandLineParser::parse() reports an unknown option or a missing value by returning false,
    // where process() would print a message and end the program itself.
    if (!parser.parse(arguments)) {
        o.ok = false;
        o.error = parser.errorText();
        return o;
    }
    // The name "help" also covers -h. Help is looked at after the syntax but before everything
    // else: "--help extra" still shows help, while "--help --bogus" has already failed above. ok
    // stays true here.
    if (parser.isSet(QStringLiteral("help"))) {
        o.helpShown = true;
        return o;
    }
    // Every input has an option of its own, so a bare word is a mistake: "voyanta-sim tour.js"
    // gives "unexpected argument: tour.js". Only the first such word is named.
    if (!parser.positionalArguments().isEmpty()) {
        o.ok = false;
        o.error = QStringLiteral("unexpected argument: %1").arg(parser.positionalArguments().first());
        return o;
    }
    o.headless = parser.isSet(QStringLiteral("headless"));
    o.verbose = parser.isSet(QStringLiteral("verbose"));
    o.demo = parser.isSet(QStringLiteral("demo"));
    // value() returns an empty string for an option that was not given, and the checks below rely
    // on this to tell whether it is present.
    o.scriptPath = parser.value(QStringLiteral("script"));
    o.worldPath = parser.value(QStringLiteral("world"));
    o.rootPath = parser.value(QStringLiteral("root"));
    o.pluginPath = parser.value(QStringLiteral("plugin"));
    o.qmlDir = parser.value(QStringLiteral("qml"));
    o.recordPath = parser.value(QStringLiteral("record"));
    o.replayPath = parser.value(QStringLiteral("replay"));
    const QString speed = parser.value(QStringLiteral("speed"));
    // Marks the options as refused and returns a copy, so that a check can end parse() in one
    // statement. Fields read so far keep their values; only ok and error tell the caller.
    const auto refuse = [&o](const QString& error) {
        o.ok = false;
        o.error = error;
        return o;
    };
    if (!speed.isEmpty() && speed != QLatin1String("full") && speed != QLatin1String("recorded"))
        return refuse(QStringLiteral("--speed takes full or recorded, not \"%1\"").arg(speed));
    // Both "recorded" and no --speed at all leave this false.
    o.fullSpeed = speed == QLatin1String("full");
    if (!o.replayPath.isEmpty()) {
        // A replay drives the controller itself: no window, no script, no screens.
        if (!o.scriptPath.isEmpty() || o.demo || !o.qmlDir.isEmpty() || !o.recordPath.isEmpty())
            return refuse(QStringLiteral("--replay plays a session alone (no --script, --demo, --qml or --record)"));
        // A replay implies headless, so "--replay a.jsonl" alone is enough. Returning here also
        // keeps the replay clear of the two checks below, which would refuse its --speed and ask
        // for a script.
        o.headless = true;
        return o;
    }
    // Reached only without --replay, so even "--speed recorded", which names the default, is
    // refused here.
    if (!speed.isEmpty())
        return refuse(QStringLiteral("--speed belongs to --replay"));
    // Without a window something else has to drive the run: a script or the demo. "--headless
    // --demo" therefore passes without a script.
    if (o.headless && !o.demo && o.scriptPath.isEmpty())
        return refuse(QStringLiteral("--headless needs --script FILE.js (or --replay FILE)"));
    return o;
}
