/*
 * Loads a folder's main.qml into a window beside the control panel and loads it again when files
 * in the folder change. Each load is a Generation with its own engine: prepare() compiles it,
 * instantiate() puts its items into the window, and m_current holds the one on show. A watcher
 * event starts the debounce timer, which calls reload() if snapshot() differs from m_files. Load
 * errors, engine warnings and logged messages meet in addProblem(), and showProblems() hands the
 * list to the overlay. The window itself outlives the reloads.
 */
#include "QmlScreens.h"

#include "LogCapture.h"

#include <QColor>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QThread>
#include <QUrl>

#include <cstdio>

namespace {

// The head unit's screen; the control panel lies to its right.
constexpr int kScreenWidth = 1280;
constexpr int kScreenHeight = 720;
// Added to the screen's width for the window: 1280 + 460 = 1740 pixels.
constexpr int kPanelWidth = 460;

// Turns a file URL into a plain path and returns other text, such as a qrc: URL, unchanged.
QString localName(const QString& fileOrUrl)
{
    const QUrl url(fileOrUrl);
    return url.isLocalFile() ? url.toLocalFile() : fileOrUrl;
}

// Gives "path:line:column: description", for instance "/s/main.qml:12:5: ...". A line or column of
// 0 or less is unknown and left out.
QString problemText(const QQmlError& e)
{
    QString place = localName(e.url().toString());
    if (place.isEmpty())
        place = QStringLiteral("<unknown>");
    if (e.line() > 0)
        place += QLatin1Char(':') + QString::number(e.line());
    if (e.column() > 0)
        place += QLatin1Char(':') + QString::number(e.column());
    return place + QStringLiteral(": ") + e.description();
}

// Editor droppings do not reload the screens.
bool ignored(const QString& name)
{
    // Matches names such as ".main.qml.swp", "main.qml~" and "#main.qml#". watch() and snapshot()
    // both use this test and should keep agreeing on it.
    return name.startsWith(QLatin1Char('.')) || name.endsWith(QLatin1Char('~')) || name.startsWith(QLatin1Char('#'))
           || name.endsWith(QLatin1String(".swp"));
}

} // namespace

// All that one load owns. The items are QPointers because QML code may destroy them first; the
// pointer is then null and deleting it does nothing.
struct QmlScreens::Generation {
    std::unique_ptr<QQmlEngine> engine;
    std::unique_ptr<QQmlComponent> component; // main.qml
    QPointer<QQuickItem> root;
    QPointer<QQuickItem> panel;
    QPointer<QQuickItem> overlay;

    ~Generation()
    {
        // The objects before the engine that runs their bindings.
        delete overlay.data();
        delete panel.data();
        delete root.data();
        // The component was made with the engine and has to go before it.
        component.reset();
        engine.reset();
    }
};

QmlScreens::QmlScreens(const QString& dir, ContextSetup setup, QObject* parent)
    : QObject(parent)
    , m_dir(QDir(dir).absolutePath())
    , m_setup(std::move(setup))
{
    m_debounce.setSingleShot(true);
    // Editors write a file in several steps; reload once they are done.
    m_debounce.setInterval(120);
    // Events alone don't cause a reload: if times and sizes are the same as before, nothing
    // happens. m_files is updated before reload(), so a version that fails to load isn't tried
    // again until the next change.
    connect(&m_debounce, &QTimer::timeout, this, [this] {
        const auto now = snapshot();
        if (now != m_files) {
            m_files = now;
            reload();
        }
    });
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, this, &QmlScreens::scheduleReload);
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, &QmlScreens::scheduleReload);
    // Takes warnings and worse from the "qml" and "js" categories. Messages from other threads are
    // left alone, because the lists and the overlay may be touched only on this object's thread.
    LogCapture::setObserver([this](QtMsgType type, const QMessageLogContext& context, const QString& message) {
        const QString category = QString::fromLatin1(context.category ? context.category : "");
        if (type == QtDebugMsg || type == QtInfoMsg || QThread::currentThread() != thread()
            || (category != QLatin1String("qml") && category != QLatin1String("js")))
            return false;
        QString place = context.file ? localName(QString::fromUtf8(context.file)) : QString();
        if (!place.isEmpty() && context.line > 0)
            place += QLatin1Char(':') + QString::number(context.line);
        addProblem(place.isEmpty() ? message : place + QStringLiteral(": ") + message);
        showProblems();
        return true;
    });
}

QmlScreens::~QmlScreens()
{
    // The observer captures `this`, so it is removed first. The current load is then dropped while
    // the window and the problem lists still exist, since its items sit in that window and its
    // engine may still report warnings.
    LogCapture::setObserver({});
    m_current.reset();
}

// Checks only that the folder and a readable main.qml exist; whether the QML is valid shows in
// start(). `error` is written just on failure and must not be null.
bool QmlScreens::checkDir(const QString& dir, QString* error)
{
    const QFileInfo info(dir);
    if (!info.exists()) {
        *error = QStringLiteral("--qml %1: no such folder").arg(dir);
        return false;
    }
    if (!info.isDir()) {
        *error = QStringLiteral("--qml %1: not a folder").arg(dir);
        return false;
    }
    const QFileInfo main(QDir(dir).filePath(QStringLiteral("main.qml")));
    if (!main.isFile() || !main.isReadable()) {
        *error = QStringLiteral("--qml %1: no readable main.qml in it").arg(dir);
        return false;
    }
    return true;
}

bool QmlScreens::start()
{
    m_window.reset(new QQuickWindow);
    m_window->setTitle(QStringLiteral("voyanta-sim — %1").arg(m_dir));
    m_window->setColor(QColor(QStringLiteral("#0B0F14")));
    m_window->resize(kScreenWidth + kPanelWidth, kScreenHeight);
    QStringList errors;
    std::unique_ptr<Generation> next = prepare(&errors);
    // Here a failure to create the root is as final as a compile error, since there are no earlier
    // screens to keep.
    if (next && !instantiate(next.get(), &errors))
        next.reset();
    if (!next) {
        for (const QString& e : qAsConst(errors))
            std::fprintf(stderr, "voyanta-sim: %s\n", qPrintable(e));
        std::fprintf(stderr, "voyanta-sim: --qml %s: main.qml did not load\n", qPrintable(m_dir));
        std::fflush(stderr);
        return false;
    }
    m_current = std::move(next);
    m_files = snapshot();
    watch();
    // Warnings during creation came before m_current was set and so found no overlay; this call
    // delivers them.
    showProblems();
    return true;
}

// There are two ways to fail. If main.qml doesn't compile, the old screens stay. If it compiles
// but its root can't be used, the old ones are already gone, and the new load stays with panel and
// overlay to show the errors. Neither raises the count nor emits `reloaded`.
bool QmlScreens::reload()
{
    watch();
    QStringList errors;
    std::unique_ptr<Generation> next = prepare(&errors);
    if (!next) {
        // The screens that ran stay, with the errors over them.
        m_problems.clear();
        for (const QString& e : qAsConst(errors))
            addProblem(e);
        std::fprintf(stderr, "voyanta-sim: --qml %s: main.qml did not load; the screens before stay\n",
                     qPrintable(m_dir));
        std::fflush(stderr);
        showProblems();
        return false;
    }
    // No two sets of screens drive the controller at once.
    m_current.reset();
    // Drops what belonged to the old screens; m_allProblems keeps it. It must come before
    // instantiate(), which can already add warnings of the new ones.
    m_problems.clear();
    const bool ok = instantiate(next.get(), &errors);
    m_current = std::move(next);
    for (const QString& e : qAsConst(errors))
        addProblem(e);
    showProblems();
    if (!ok)
        return false;
    ++m_reloads;
    std::fprintf(stdout, "voyanta-sim: screens reloaded from %s (%d)\n", qPrintable(m_dir), m_reloads);
    std::fflush(stdout);
    emit reloaded();
    return true;
}

QQuickItem* QmlScreens::root() const
{
    // Null during a reload and after a load whose root couldn't be used.
    return m_current ? m_current->root.data() : nullptr;
}

QObject* QmlScreens::panel() const
{
    return m_current ? m_current->panel.data() : nullptr;
}

std::unique_ptr<QmlScreens::Generation> QmlScreens::prepare(QStringList* errors)
{
    std::unique_ptr<Generation> g(new Generation);
    // A new engine each time, because an engine caches the components it has loaded and would show
    // the old version of an edited file.
    g->engine.reset(new QQmlEngine);
    // Warnings are printed here, with their place, and shown in the window.
    g->engine->setOutputWarningsToStandardError(false);
    g->engine->addImportPath(m_dir);
    QQmlEngine* engine = g->engine.get();
    // Connected before `m_setup` and the component run, so that their warnings are caught too.
    connect(engine, &QQmlEngine::warnings, this, [this](const QList<QQmlError>& warnings) {
        for (const QQmlError& w : warnings)
            addProblem(problemText(w));
        showProblems();
    });
    m_setup(engine);
    g->component.reset(
        new QQmlComponent(engine, QUrl::fromLocalFile(QDir(m_dir).filePath(QStringLiteral("main.qml")))));
    // A local file is loaded synchronously, so errors in main.qml are known at this point, before
    // any of its objects exist.
    if (g->component->isError()) {
        for (const QQmlError& e : g->component->errors())
            errors->append(problemText(e));
        return nullptr;
    }
    return g;
}

// The result depends on main.qml's root alone. A panel or overlay that fails adds to `errors` but
// doesn't make the load fail.
bool QmlScreens::instantiate(Generation* g, QStringList* errors)
{
    QQmlEngine* engine = g->engine.get();
    QQuickItem* area = m_window->contentItem();
    bool ok = false;
    QObject* object = g->component->create(engine->rootContext());
    if (!object) {
        for (const QQmlError& e : g->component->errors())
            errors->append(problemText(e));
    } else if (auto* item = qobject_cast<QQuickItem*>(object)) {
        g->root = item;
        // Sets only the visual parent; deleting the item remains the Generation's job.
        item->setParentItem(area);
        item->setPosition(QPointF(0, 0));
        // A root without a size of its own gets the full 1280x720; one that sets both is left as
        // it is.
        if (item->width() <= 0 || item->height() <= 0)
            item->setSize(QSizeF(kScreenWidth, kScreenHeight));
        // Keeps content that is too wide from being painted over the panel, which starts at x =
        // 1280.
        item->setClip(true);
        ok = true;
    } else {
        errors->append(QStringLiteral("%1/main.qml: its root is a %2; the head unit shows an Item (a window of "
                                      "its own is not one of its screens)")
                           .arg(m_dir, QString::fromLatin1(object->metaObject()->className())));
        delete object;
    }

    // Ours: the world's control panel and the list of problems.
    QQmlComponent panel(engine, QUrl(QStringLiteral("qrc:/gui/ControlPanel.qml")));
    g->panel = qobject_cast<QQuickItem*>(panel.create(engine->rootContext()));
    if (g->panel) {
        g->panel->setParentItem(area);
        g->panel->setPosition(QPointF(kScreenWidth, 0));
        g->panel->setSize(QSizeF(kPanelWidth, kScreenHeight));
    } else {
        for (const QQmlError& e : panel.errors())
            errors->append(problemText(e));
    }
    QQmlComponent overlay(engine, QUrl(QStringLiteral("qrc:/gui/QmlProblems.qml")));
    g->overlay = qobject_cast<QQuickItem*>(overlay.create(engine->rootContext()));
    if (g->overlay) {
        g->overlay->setParentItem(area);
        g->overlay->setPosition(QPointF(0, 0));
        g->overlay->setSize(QSizeF(kScreenWidth, kScreenHeight));
        // The overlay is a sibling of the screens' root; the high value keeps it above them. It
        // covers only the screen area, so the panel stays free.
        g->overlay->setZ(1000);
    } else {
        for (const QQmlError& e : overlay.errors())
            errors->append(problemText(e));
    }
    return ok;
}

// m_problems covers the current load, m_allProblems the whole run. The overlay isn't updated here:
// callers add what they have and then call showProblems() once.
void QmlScreens::addProblem(const QString& text)
{
    m_problems.append(text);
    m_allProblems.append(text);
    std::fprintf(stderr, "voyanta-sim: qml: %s\n", qPrintable(text));
    std::fflush(stderr);
    emit problemsChanged();
}

void QmlScreens::showProblems()
{
    if (m_current && m_current->overlay)
        m_current->overlay->setProperty("problems", m_problems);
}

void QmlScreens::scheduleReload()
{
    // Restarts a running timer, so the reload waits for 120 ms of quiet: events at 0, 50 and 90 ms
    // lead to one check at about 210 ms.
    m_debounce.start();
}

void QmlScreens::watch()
{
    // Files replaced by an editor drop out of the watch; take them in again.
    QStringList paths{m_dir};
    // Subfolders are watched as well as files, because a new file is noticed only through its
    // folder.
    QDirIterator it(m_dir, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (!ignored(it.fileName()))
            paths.append(path);
    }
    const QStringList watched = m_watcher.files() + m_watcher.directories();
    QStringList missing;
    for (const QString& p : qAsConst(paths)) {
        if (!watched.contains(p))
            missing.append(p);
    }
    if (!missing.isEmpty())
        m_watcher.addPaths(missing);
}

// Maps each path to its modification time and size, so added, removed and changed files all make
// two snapshots differ. Folders aren't recorded, and an empty new one causes no reload.
QHash<QString, QPair<qint64, qint64>> QmlScreens::snapshot() const
{
    QHash<QString, QPair<qint64, qint64>> files;
    QDirIterator it(m_dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (ignored(it.fileName()))
            continue;
        const QFileInfo info = it.fileInfo();
        files.insert(path, qMakePair(info.lastModified().toMSecsSinceEpoch(), info.size()));
    }
    return files;
}
