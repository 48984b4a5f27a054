#include "SimOptions.h"

#include <QCommandLineParser>

namespace {

QCommandLineOption headlessOption()
{
    return {QStringLiteral("headless"), QStringLiteral("Run without a window (offscreen platform).")};
}

void addOptions(QCommandLineParser& parser)
{
    parser.addHelpOption();
    parser.addOption(headlessOption());
    parser.addOption({QStringLiteral("script"),
                      QStringLiteral("JavaScript file to run against the controller (headless)."),
                      QStringLiteral("FILE.js")});
    parser.addOption({QStringLiteral("world"), QStringLiteral("World JSON file of the simulated service."),
                      QStringLiteral("FILE.json")});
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
}

} // namespace

QString SimOptions::usage()
{
    // Written out: QCommandLineParser::helpText() needs a QCoreApplication,
    // and the command line is read before one exists.
    return QStringLiteral(
        "Usage: voyanta-sim --headless --script FILE.js [--world FILE.json] [--root DIR]\n"
        "                   [--plugin PATH] [--verbose]\n"
        "Loads libvoyantaCtrl.so as the head unit does and drives it against a simulated world.\n"
        "\n"
        "  --headless          run without a window (offscreen platform)\n"
        "  --script FILE.js    JavaScript run against the controller; exit code 0 at its end,\n"
        "                      the code of sim.exit(code), 1 on an uncaught error\n"
        "  --world FILE.json   world of the simulated service (default: the embedded one)\n"
        "  --root DIR          root folder for every file of the plug-in and the platform\n"
        "                      (default: a fresh temporary folder, removed at exit)\n"
        "  --plugin PATH       libvoyantaCtrl.so to load (default: $VOYANTA_PLUGIN, else\n"
        "                      ../lib/libvoyantaCtrl.so beside this program)\n"
        "  --verbose           print every log line and the host status\n"
        "  --demo              play the scripted demo tour\n"
        "  -h, --help          show this text\n");
}

SimOptions SimOptions::parse(const QStringList& arguments)
{
    SimOptions o;
    QCommandLineParser parser;
    addOptions(parser);
    if (!parser.parse(arguments)) {
        o.ok = false;
        o.error = parser.errorText();
        return o;
    }
    if (parser.isSet(QStringLiteral("help"))) {
        o.helpShown = true;
        return o;
    }
    if (!parser.positionalArguments().isEmpty()) {
        o.ok = false;
        o.error = QStringLiteral("unexpected argument: %1").arg(parser.positionalArguments().first());
        return o;
    }
    o.headless = parser.isSet(QStringLiteral("headless"));
    o.verbose = parser.isSet(QStringLiteral("verbose"));
    o.demo = parser.isSet(QStringLiteral("demo"));
    o.scriptPath = parser.value(QStringLiteral("script"));
    o.worldPath = parser.value(QStringLiteral("world"));
    o.rootPath = parser.value(QStringLiteral("root"));
    o.pluginPath = parser.value(QStringLiteral("plugin"));
    if (o.headless && !o.demo && o.scriptPath.isEmpty()) {
        o.ok = false;
        o.error = QStringLiteral("--headless needs --script FILE.js");
    }
    return o;
}
