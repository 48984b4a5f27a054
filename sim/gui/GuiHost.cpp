/*
 * Runs the simulator's window and its scripted tour, and answers the calls that QML and the tour
 * script make on `gui`. One createWindow() overload has to succeed before runWindow() or
 * runDemo(), since both show m_window directly. The overload for a folder sets m_screens, and
 * headUnit() and panel() then go through it; with the built-in window they search m_window by
 * object name. During a tour, shot() adds to m_shots and m_manifest, and runDemo() writes and
 * prints them once the script has ended. Warnings gathered on the way turn a finished tour into a
 * failed one.
 */
#include "GuiHost.h"

#include "LogCapture.h"

#include <QColor>
#include <QCoreApplication>
#include <QDataStream>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSaveFile>
#include <QTimer>
#include <QUrl>

#include <cmath>
#include <cstdio>

#include <sim/app_net_sim.h>

namespace {

// The head unit's screen; the control panel lies to its right.
constexpr int kScreenWidth = 1280;
// shot() crops to this size unless the whole window is wanted. QmlScreens.cpp has its own copy of
// both values for its layout, so change them together.
constexpr int kScreenHeight = 720;

// Waits while events keep being handled, so timers, replies and rendering go on and other slots
// may run before it returns. A negative time counts as 0, which still gives the loop one turn.
void spin(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(qMax(0, ms), &loop, &QEventLoop::quit);
    loop.exec();
}

// The flush puts each line out at once even when stdout is a pipe, and keeps the transcript in
// order with what goes to stderr.
void printLine(const QString& text)
{
    std::fprintf(stdout, "%s\n", qPrintable(text));
    std::fflush(stdout);
}

// The first CJK family that fontconfig offers, so that Chinese and Latin
// names render in one consistent face.
QString cjkFamily()
{
    const QStringList families = QFontDatabase().families();
    // The order is the preference: an earlier name wins even if several are installed.
    for (const char* name : {"Noto Sans CJK SC", "Noto Sans SC", "Noto Sans CJK", "WenQuanYi Micro Hei"}) {
        const QString family = QString::fromLatin1(name);
        if (families.contains(family))
            return family;
    }
    // Empty when none is installed; createWindow() then leaves the application's font as it is.
    return QString();
}

// Reports a call to a recording, around it.
class ObservedCall
{
public:
    // Works by scope: the constructor reports the start and the destructor the end, so the early
    // returns of makePicture() and makeVoiceClip() are closed too. It must be a named local,
    // because a temporary would end the call before the work began. The observer may be null.
    ObservedCall(WorldBridge::CallObserver* observer, const QString& control, const QVariantList& args)
        : m_observer(observer)
    {
        if (m_observer)
            m_observer->worldCalling(control, args);
    }
    ~ObservedCall()
    {
        if (m_observer)
            m_observer->worldCalled();
    }

private:
    WorldBridge::CallObserver* m_observer;
};

} // namespace

// Works in place on the list and leaves what it doesn't know for the next parser. Index 0, the
// program's name, is skipped. If --shots is given twice, the last folder wins.
GuiHost::Options GuiHost::takeOptions(QStringList* arguments)
{
    Options o;
    for (int i = 1; i < arguments->size();) {
        const QString a = arguments->at(i);
        if (a == QLatin1String("--shots")) {
            if (i + 1 >= arguments->size()) {
                o.ok = false;
                o.error = QStringLiteral("--shots needs a folder");
                return o;
            }
            o.shotsDir = arguments->at(i + 1);
            // The value goes first so that index i still points at the option. With [prog,
            // --shots, out, --demo] and i = 1 the list becomes [prog, --demo], and i, not
            // advanced, now points at --demo.
            arguments->removeAt(i + 1);
            arguments->removeAt(i);
        } else if (a.startsWith(QLatin1String("--shots="))) {
            o.shotsDir = a.mid(8);
            arguments->removeAt(i);
        } else {
            ++i;
        }
    }
    return o;
}

QString GuiHost::usage()
{
    return QStringLiteral(
        "Window and demo:\n"
        "  voyanta-sim [--world FILE.json] [--root DIR]      the head unit's screens and the world's\n"
        "                                                   control panel in a window\n"
        "  voyanta-sim --demo [--shots DIR] [--world ...]   scripted tour, offscreen; prints a\n"
        "                                                   transcript and writes a PNG per screen\n"
        "                                                   (default folder: demo/ beside bin/)\n"
        "  voyanta-sim --qml DIR --demo [--shots DIR]       the same with DIR's screens: the tour\n"
        "                                                   is $VOYANTA_DEMO_TOUR, else DIR/tour.js,\n"
        "                                                   else one through the controller alone\n");
}

// A folder already named in VOYANTA_NET_TOOLS wins, and the environment is then left untouched.
// Only the fallback to the installed folder sets the variables. `error` is written just on failure
// and must not be null.
bool GuiHost::chooseStandInNetTools(QString* error)
{
    // Both tools have to be there and executable. The test for an empty name matters: an unset
    // variable would otherwise be checked as "/route" and "/ifconfig" in the file system's root.
    const auto holdsTools = [](const QString& dir) {
        return !dir.isEmpty() && QFileInfo(dir + QStringLiteral("/route")).isExecutable()
               && QFileInfo(dir + QStringLiteral("/ifconfig")).isExecutable();
    };
    const QString chosen = qEnvironmentVariable("VOYANTA_NET_TOOLS");
    if (holdsTools(chosen))
        return true;
    // An installed voyanta-sim: the stand-ins lie in libexec/voyanta/nettools.
    const QString installed = QDir::cleanPath(QCoreApplication::applicationDirPath()
                                              + QStringLiteral("/../libexec/voyanta/nettools"));
    // The message names the folder from the variable if one was set, since that is the one the
    // user has to correct, and the installed one otherwise.
    if (!holdsTools(installed)) {
        *error = QStringLiteral(
                     "the stand-in network tools are missing (%1); not running the plug-in with "
                     "the machine's own ifconfig and route")
                     .arg(chosen.isEmpty() ? installed : chosen);
        return false;
    }
    const QByteArray dir = QFile::encodeName(installed);
    qputenv("VOYANTA_NET_TOOLS", dir);
    qputenv("VOYANTA_NETTOOLS_STANDINS", dir);
    qputenv("PATH", dir + ':' + qgetenv("PATH"));
    return true;
}

GuiHost::GuiHost(QQmlEngine* engine, const QString& root, bool demo, QObject* parent)
    : QObject(parent)
    , m_engine(engine)
    , m_root(QDir::cleanPath(root))
    , m_demo(demo)
{
    // Covers m_engine only. Screens from a folder run in engines of their own, whose warnings
    // QmlScreens collects; runDemo() joins the two lists.
    connect(m_engine, &QQmlEngine::warnings, this, [this](const QList<QQmlError>& warnings) {
        for (const QQmlError& w : warnings)
            m_qmlWarnings.append(w.toString());
    });
}

bool GuiHost::createWindow(const QJSValue& world)
{
    const QString family = cjkFamily();
    if (!family.isEmpty()) {
        QFont font(family);
        font.setPixelSize(20);
        QGuiApplication::setFont(font);
    }
    // Without this the QML engine could take an object handed to it for its own and
    // garbage-collect it. runDemo() relies on it as well when it wraps `this` for the script.
    QQmlEngine::setObjectOwnership(this, QQmlEngine::CppOwnership);
    // Both names must be in the context before create(), because bindings in Main.qml are first
    // evaluated while it is being created.
    m_engine->rootContext()->setContextProperty(QStringLiteral("gui"), this);
    m_engine->rootContext()->setContextProperty(QStringLiteral("world"), QVariant::fromValue(world));

    QQmlComponent component(m_engine, QUrl(QStringLiteral("qrc:/gui/Main.qml")));
    QObject* object = component.create(m_engine->rootContext());
    if (!object) {
        for (const QQmlError& e : component.errors())
            std::fprintf(stderr, "voyanta-sim: %s\n", qPrintable(e.toString()));
        return false;
    }
    // Null if the root object is something other than a window; the object is then deleted here,
    // as nothing else holds it.
    m_window = qobject_cast<QQuickWindow*>(object);
    if (!m_window) {
        std::fprintf(stderr, "voyanta-sim: Main.qml is no window\n");
        delete object;
        return false;
    }
    return true;
}

bool GuiHost::createWindow(const QString& dir, QmlScreens::ContextSetup setup)
{
    QQmlEngine::setObjectOwnership(this, QQmlEngine::CppOwnership);
    // `setup` is captured by value because the lambda outlives this call: each reload builds a new
    // engine and needs its context filled again. `gui` is set after `setup` has run, so it
    // replaces a property of that name set there.
    m_screens = new QmlScreens(
        dir,
        [this, setup](QQmlEngine* engine) {
            setup(engine);
            engine->rootContext()->setContextProperty(QStringLiteral("gui"), this);
        },
        this);
    // Connected before start(), so problems reported during the first load are passed on too.
    connect(m_screens, &QmlScreens::reloaded, this, &GuiHost::reloaded);
    connect(m_screens, &QmlScreens::problemsChanged, this, &GuiHost::problemsChanged);
    if (!m_screens->start())
        return false;
    m_window = m_screens->window();
    return true;
}

QObject* GuiHost::screens() const
{
    // Null with the built-in screens. The root is replaced on every reload, so callers should
    // fetch it again after `reloaded`.
    QObject* root = m_screens ? m_screens->root() : nullptr;
    if (root)
        QQmlEngine::setObjectOwnership(root, QQmlEngine::CppOwnership);
    return root;
}

bool GuiHost::reload()
{
    return m_screens && m_screens->reload();
}

int GuiHost::runWindow()
{
    m_window->show();
    return QCoreApplication::exec();
}

// Returns 0 for success, 1 if the script threw or a warning was seen, and 2 if the folder or the
// tour file can't be used, in which case nothing is shown. Needs a created window.
int GuiHost::runDemo(const QString& tourPath, const QString& shotsDir, const QJSValue& controller, QObject* sim,
                     const QJSValue& world)
{
    // Setting this is also what enables shot(), which refuses while it is empty.
    m_shotsDir = QDir(shotsDir).absolutePath();
    if (!QDir().mkpath(m_shotsDir)) {
        std::fprintf(stderr, "voyanta-sim: cannot create the screenshot folder %s\n", qPrintable(m_shotsDir));
        return 2;
    }
    // A folder reused from an earlier tour keeps no stale screenshot.
    const QStringList stale =
        QDir(m_shotsDir).entryList({QStringLiteral("*.png"), QStringLiteral("screens.json")}, QDir::Files);
    for (const QString& f : stale)
        QFile::remove(m_shotsDir + QLatin1Char('/') + f);

    // Another tour may be named for trying a change without rebuilding.
    const QString tourFile = qEnvironmentVariable("VOYANTA_DEMO_TOUR", tourPath);
    QFile file(tourFile);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "voyanta-sim: cannot read the tour %s\n", qPrintable(tourFile));
        return 2;
    }
    const QString source = QString::fromUtf8(file.readAll());
    m_window->show();
    // Gives the window a moment to appear and the screens to load before the script starts.
    spin(50);

    printLine(QStringLiteral("voyanta-sim demo: a tour through every screen of the head unit"));
    int code = 0;
    // The tour starts from a timer so that it runs inside exec() below: exit() has no effect on a
    // loop that isn't running yet. Capturing locals by reference works because exec() doesn't
    // return before the lambda has called exit().
    QTimer::singleShot(0, this, [&] {
        // The wrapper shares the first line with the script, so line numbers in errors match the
        // tour file. The closing brace gets a line of its own, or a `//` comment at the script's
        // end would swallow it.
        QJSValue function = m_engine->evaluate(QStringLiteral("(function (voyantaCtrl, sim, world, gui) { ") + source
                                                   + QStringLiteral("\n})"),
                                               tourFile, 1);
        // A syntax error makes `function` itself the error object; it is then reported by the same
        // code as an exception thrown during the call.
        QJSValue result = function;
        if (!function.isError()) {
            // Must come before newQObject(), which would otherwise leave a parentless `sim` to the
            // garbage collector.
            QQmlEngine::setObjectOwnership(sim, QQmlEngine::CppOwnership);
            result = function.call({controller, m_engine->newQObject(sim), world, m_engine->newQObject(this)});
        }
        if (result.isError()) {
            std::fprintf(stderr, "%s:%d: %s\n", qPrintable(tourFile),
                         result.property(QStringLiteral("lineNumber")).toInt(), qPrintable(result.toString()));
            const QString stack = result.property(QStringLiteral("stack")).toString();
            if (!stack.isEmpty() && stack != QLatin1String("undefined"))
                std::fprintf(stderr, "%s\n", qPrintable(stack));
            code = 1;
        }
        QCoreApplication::exit(code);
    });
    QCoreApplication::exec();

    // QSaveFile puts the file in place only at commit(), so a reader never finds a half-written
    // manifest. It is written for a failed tour too, with the shots taken up to then.
    QSaveFile manifest(m_shotsDir + QStringLiteral("/screens.json"));
    if (manifest.open(QIODevice::WriteOnly)) {
        manifest.write(QJsonDocument(m_manifest).toJson());
        manifest.commit();
    }

    // console.warn/error of the screens are QML warnings as well.
    QStringList warnings = m_qmlWarnings;
    if (m_screens)
        warnings += m_screens->allProblems();
    for (const LogCapture::Line& line :
         LogCapture::lines(QStringLiteral("qml")) + LogCapture::lines(QStringLiteral("js"))) {
        // Debug and info output of the screens doesn't count against the tour.
        if (line.type == QtWarningMsg || line.type == QtCriticalMsg || line.type == QtFatalMsg)
            warnings.append(line.text);
    }
    printLine(QString());
    printLine(QStringLiteral("Screenshots (%1) in %2:").arg(m_shots.size()).arg(m_shotsDir));
    for (const QString& s : qAsConst(m_shots))
        printLine(QStringLiteral("  ") + s);
    if (!warnings.isEmpty()) {
        std::fprintf(stderr, "voyanta-sim: %d QML warning(s):\n", int(warnings.size()));
        for (const QString& w : qAsConst(warnings))
            std::fprintf(stderr, "  %s\n", qPrintable(w));
        // One warning is enough: a script that ran to its end with code 0 still gives 1.
        if (code == 0)
            code = 1;
    }
    printLine(code == 0 ? QStringLiteral("Demo finished.") : QStringLiteral("Demo FAILED."));
    return code;
}

// Joins first and cleans afterwards, so ".." is resolved before the comparison. With root /r,
// "/usb/a.png" gives /r/usb/a.png, while "../x" gives /x and so an empty string. The slash in the
// prefix keeps a neighbour such as /r2 out; the root itself is refused too. Only text is compared,
// and the target need not exist.
QString GuiHost::insideRoot(const QString& path) const
{
    const QString target = QDir::cleanPath(m_root + QLatin1Char('/') + path);
    if (!target.startsWith(m_root + QLatin1Char('/')))
        return QString();
    return target;
}

QString GuiHost::fileUrl(const QString& path) const
{
    if (path.isEmpty())
        return QString();
    QString local = path;
    if (local.startsWith(QLatin1String("file:")))
        local = QUrl(local).toLocalFile();
    // An absolute path is tried as it stands before it is looked up below the root. Both checks
    // ask for a regular file, so a folder yields an empty string.
    if (QFileInfo(local).isAbsolute() && QFileInfo(local).isFile())
        return QUrl::fromLocalFile(local).toString();
    const QString underRoot = insideRoot(local);
    if (!underRoot.isEmpty() && QFileInfo(underRoot).isFile())
        return QUrl::fromLocalFile(underRoot).toString();
    return QString();
}

QString GuiHost::makePicture(const QString& path, const QString& caption, const QString& color, int width, int height)
{
    // Made before the path is checked, so a refused call is reported as well.
    const ObservedCall observed(m_observer, QStringLiteral("gui.makePicture"), {path, caption, color, width, height});
    const QString target = insideRoot(path);
    if (target.isEmpty() || !QDir().mkpath(QFileInfo(target).path())) {
        qWarning().noquote() << "gui.makePicture:" << path << "is outside the root folder";
        return QString();
    }
    // The bounds hold off empty and huge images. The lower one also keeps the font size below
    // above zero: 16 / 8 = 2.
    QImage image(qBound(16, width, 4096), qBound(16, height, 4096), QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient g(0, 0, image.width(), image.height());
    const QColor base(color);
    g.setColorAt(0, base.lighter(130));
    g.setColorAt(1, base.darker(160));
    // A new QImage has undefined pixels; the gradient covers them all before anything else is
    // drawn.
    p.fillRect(image.rect(), g);
    p.setPen(QColor(255, 255, 255, 60));
    // Faint diagonals from the bottom edge to the top. They start one image height to the left so
    // that the upper left corner is striped too: at 640x480, x runs from -480 to 600, which makes
    // 28 lines.
    for (int x = -image.height(); x < image.width(); x += 40)
        p.drawLine(x, image.height(), x + image.height(), 0);
    QFont font(cjkFamily());
    font.setPixelSize(image.height() / 8);
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(image.rect().adjusted(20, 20, -20, -20), Qt::AlignCenter | Qt::TextWordWrap, caption);
    p.end();
    if (!image.save(target)) {
        qWarning().noquote() << "gui.makePicture: cannot write" << target;
        return QString();
    }
    return target;
}

// Builds the whole file in memory and writes it in one go. The length is held to 0 to 120 seconds;
// at 0 or below, the result is a header without samples.
QString GuiHost::makeVoiceClip(const QString& path, double seconds, int hz)
{
    const ObservedCall observed(m_observer, QStringLiteral("gui.makeVoiceClip"), {path, seconds, hz});
    const QString target = insideRoot(path);
    if (target.isEmpty() || !QDir().mkpath(QFileInfo(target).path())) {
        qWarning().noquote() << "gui.makeVoiceClip:" << path << "is outside the root folder";
        return QString();
    }
    const int rate = 16000;
    const quint32 samples = quint32(qBound(0.0, seconds, 120.0) * rate);
    QByteArray data;
    QDataStream out(&data, QIODevice::WriteOnly);
    // WAV is little-endian, while QDataStream writes big-endian unless told otherwise.
    out.setByteOrder(QDataStream::LittleEndian);
    out.writeRawData("RIFF", 4);
    // Counts the bytes after this field: 36 of remaining header plus two for each sample. One
    // second is 16000 samples, so 32000 data bytes, 32036 here and 32044 for the file.
    out << quint32(36 + samples * 2);
    out.writeRawData("WAVEfmt ", 8);
    // In order: size of the format block, PCM, one channel, sample rate, bytes per second, bytes
    // per sample, bits per sample. A change to the rate carries through, but another sample width
    // means changing the factors of 2 as well.
    out << quint32(16) << quint16(1) << quint16(1) << quint32(rate) << quint32(rate * 2) << quint16(2) << quint16(16);
    out.writeRawData("data", 4);
    out << quint32(samples * 2);
    // The amplitude of 8000 is about a quarter of the 16-bit range, so the conversion can't
    // overflow.
    for (quint32 i = 0; i < samples; ++i)
        out << qint16(8000 * std::sin(2 * M_PI * hz * double(i) / rate));
    QSaveFile f(target);
    // A short write or failed commit leaves an older file of that name as it was, because
    // QSaveFile writes to a temporary file first.
    if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size() || !f.commit()) {
        qWarning().noquote() << "gui.makeVoiceClip: cannot write" << target;
        return QString();
    }
    return target;
}

void GuiHost::say(const QString& text)
{
    printLine(QStringLiteral("  ") + text);
}

// Can be null: before a window exists, when the built-in window has no object of that name, or
// while the folder's screens have no root. Callers check for it.
QObject* GuiHost::headUnit() const
{
    if (m_screens)
        return m_screens->root();
    return m_window ? m_window->findChild<QObject*>(QStringLiteral("headUnit")) : nullptr;
}

void GuiHost::show(const QString& screen)
{
    // An untyped parameter of a QML function appears as QVariant in the meta-object, hence this
    // exact signature. Without such a function the call does nothing.
    QObject* hu = headUnit();
    // The developer's screens may have no showScreen(name) of their own.
    if (hu && hu->metaObject()->indexOfMethod("showScreen(QVariant)") >= 0)
        QMetaObject::invokeMethod(hu, "showScreen", Q_ARG(QVariant, screen));
}

// "Home" finds the object named "HomeScreen". Folder screens may also use the plain name, and
// their root is compared separately because findChild() looks at descendants only. If nothing
// matches, the script gets an exception in addition to the null.
QObject* GuiHost::screen(const QString& name) const
{
    QObject* hu = headUnit();
    QObject* s = hu ? hu->findChild<QObject*>(name + QStringLiteral("Screen")) : nullptr;
    if (!s && hu && m_screens)
        s = hu->objectName() == name ? hu : hu->findChild<QObject*>(name);
    if (s)
        QQmlEngine::setObjectOwnership(s, QQmlEngine::CppOwnership);
    else if (m_engine)
        m_engine->throwError(QStringLiteral("gui.screen: no screen \"%1\"").arg(name));
    return s;
}

QImage GuiHost::renderFrame()
{
    // A fresh frame: ask for one and wait until it has been drawn.
    QEventLoop loop;
    // Connected before update(), so the swap can't be missed. The timer ends the wait after a
    // second if no frame comes, and being bound to the loop it can't fire once that is gone.
    const auto connection = connect(m_window, &QQuickWindow::frameSwapped, &loop, &QEventLoop::quit);
    QTimer::singleShot(1000, &loop, &QEventLoop::quit);
    m_window->update();
    loop.exec();
    disconnect(connection);
    spin(20);
    // May still be null after the fallback below; shot() checks for that.
    QImage frame = m_window->grabWindow();
    if (frame.isNull() && m_window->screen()) {
        // The software scene graph on the offscreen platform draws into the
        // window's backing store, which the screen hands out.
        frame = m_window->screen()->grabWindow(m_window->winId()).toImage();
    }
    return frame;
}

QObject* GuiHost::panel() const
{
    // With folder screens the panel belongs to the current load and is replaced on reload, so the
    // pointer shouldn't be kept.
    QObject* p = m_screens  ? m_screens->panel()
                 : m_window ? m_window->findChild<QObject*>(QStringLiteral("controlPanel"))
                            : nullptr;
    if (p)
        QQmlEngine::setObjectOwnership(p, QQmlEngine::CppOwnership);
    return p;
}

bool GuiHost::shot(const QString& name, const QString& caption, bool wholeWindow)
{
    if (!m_window || m_shotsDir.isEmpty())
        return false;
    const QImage frame = renderFrame();
    if (frame.isNull()) {
        qWarning().noquote() << "gui.shot: the window could not be rendered";
        return false;
    }
    // Numbered by the shots saved so far, with two digits at least: the first is "01-name.png". A
    // failed shot uses up no number, since m_shots grows only after saving.
    const QString file = QStringLiteral("%1-%2.png").arg(m_shots.size() + 1, 2, 10, QLatin1Char('0')).arg(name);
    const QImage image = wholeWindow ? frame : frame.copy(0, 0, kScreenWidth, kScreenHeight);
    if (!image.save(m_shotsDir + QLatin1Char('/') + file)) {
        qWarning().noquote() << "gui.shot: cannot write" << file;
        return false;
    }
    QObject* hu = headUnit();
    // `current` and `contentCount` are optional properties of the screens; where one is missing,
    // the entry gets an empty string or 0.
    QJsonObject entry{{QStringLiteral("name"), name},
                      {QStringLiteral("file"), file},
                      {QStringLiteral("caption"), caption},
                      {QStringLiteral("screen"), hu ? hu->property("current").toString() : QString()},
                      {QStringLiteral("items"), hu ? hu->property("contentCount").toInt() : 0},
                      {QStringLiteral("width"), image.width()},
                      {QStringLiteral("height"), image.height()}};
    m_manifest.append(entry);
    // Both values go in with a single arg() call, so a caption that contains "%1" is left as it
    // is.
    m_shots.append(QStringLiteral("%1  %2").arg(file, caption));
    printLine(QStringLiteral("  [screenshot] %1: %2").arg(file, caption));
    return true;
}

// Returns true once three polls in a row found nothing pending, which takes at least two pauses of
// 15 ms, and false on timeout. A timeout of 0 fails without polling.
bool GuiHost::settle(int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    int quiet = 0;
    while (timer.elapsed() < timeoutMs) {
        const bool idle = VoyantaSim::Net::pendingCount() == 0;
        // One busy poll starts the count again, so a short gap between an answer and the request
        // that follows it isn't taken for the end.
        quiet = idle ? quiet + 1 : 0;
        if (quiet >= 3)
            return true;
        spin(15);
    }
    return false;
}
