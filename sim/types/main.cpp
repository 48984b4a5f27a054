// voyanta-qmltypes: loads libvoyantaCtrl.so as the head unit does and writes
// what its controller shows QML: plugins.qmltypes and qmldir for the QML
// tools, and docs/qml-surface.md with its reference part made afresh.
//
//   voyanta-qmltypes --plugin PATH --out DIR [--docs FILE.md --docs-out FILE.md]
//
// The plug-in runs under a temporary root with the stand-in platform; it is
// never unloaded (the process ends without tearing it down, as on the head unit).
#include "PluginHost.h"
#include "QmlSurfaceWriter.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QQmlContext>
#include <QQmlEngine>
#include <QSaveFile>
#include <QTemporaryDir>

#include <cstdio>
#include <unistd.h>

namespace {

[[noreturn]] void finish(int code)
{
    std::fflush(stdout);
    std::fflush(stderr);
    ::_exit(code);
}

bool writeFile(const QString& path, const QString& text)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0 || !file.commit()) {
        std::fprintf(stderr, "voyanta-qmltypes: cannot write %s: %s\n", qPrintable(path),
                     qPrintable(file.errorString()));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    // The plug-in's files go to a root of our own, never to the machine's.
    QTemporaryDir root(QDir::tempPath() + QStringLiteral("/voyanta-qmltypes-XXXXXX"));
    if (!root.isValid()) {
        std::fprintf(stderr, "voyanta-qmltypes: no temporary folder\n");
        return 2;
    }
    qputenv("VOYANTA_ROOT", QFile::encodeName(root.path()));
    if (!qEnvironmentVariableIsSet("QT_LOGGING_RULES"))
        qputenv("QT_LOGGING_RULES", "*.debug=false\n*.info=false");

    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption(
        {QStringLiteral("plugin"), QStringLiteral("libvoyantaCtrl.so to describe."), QStringLiteral("PATH")});
    parser.addOption(
        {QStringLiteral("out"), QStringLiteral("Folder for plugins.qmltypes and qmldir."), QStringLiteral("DIR")});
    parser.addOption(
        {QStringLiteral("docs"), QStringLiteral("The committed docs/qml-surface.md."), QStringLiteral("FILE")});
    parser.addOption({QStringLiteral("docs-out"), QStringLiteral("Where that file goes with a fresh reference."),
                      QStringLiteral("FILE")});
    parser.process(app);
    const QString out = parser.value(QStringLiteral("out"));
    if (out.isEmpty() || (parser.isSet(QStringLiteral("docs")) != parser.isSet(QStringLiteral("docs-out")))) {
        std::fprintf(stderr, "voyanta-qmltypes: --out DIR is needed, and --docs with --docs-out\n");
        finish(2);
    }

    QQmlEngine engine;
    PluginHost plugin(false);
    const QString pluginPath = PluginHost::defaultPluginPath(parser.value(QStringLiteral("plugin")));
    if (!plugin.load(pluginPath, engine.rootContext(), QStringLiteral("voyantaCtrl"))) {
        std::fprintf(stderr, "voyanta-qmltypes: %s\n", qPrintable(plugin.errorString()));
        finish(2);
    }
    QObject* controller = engine.rootContext()->contextProperty(QStringLiteral("voyantaCtrl")).value<QObject*>();
    if (!controller) {
        std::fprintf(stderr, "voyanta-qmltypes: %s published no voyantaCtrl\n", qPrintable(pluginPath));
        finish(2);
    }

    const QList<QmlSurface::Model> models = QmlSurface::models(controller);
    if (!QDir().mkpath(out)
        || !writeFile(QDir(out).filePath(QStringLiteral("plugins.qmltypes")), QmlSurface::qmltypes(controller, models))
        || !writeFile(QDir(out).filePath(QStringLiteral("qmldir")), QmlSurface::qmldir()))
        finish(1);
    if (parser.isSet(QStringLiteral("docs"))) {
        QFile docs(parser.value(QStringLiteral("docs")));
        if (!docs.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "voyanta-qmltypes: cannot read %s\n", qPrintable(docs.fileName()));
            finish(1);
        }
        const QString text = QmlSurface::withReference(QString::fromUtf8(docs.readAll()),
                                                       QmlSurface::reference(controller, models));
        if (!writeFile(parser.value(QStringLiteral("docs-out")), text))
            finish(1);
    }
    root.remove();
    finish(0);
}
