/*
 * Wraps a script file in a function, calls it in the QML engine and serves the calls it makes on
 * `sim`. The invokable methods start with stopped(), so after exit() they throw instead of doing
 * their work. Failures are raised as script errors through m_engine; one that the script does not
 * catch comes back to run() as the result of the call and becomes an exit code. The waiting
 * methods spin nested event loops, so timers and queued signals are still handled while the script
 * stands still.
 */
#include "ScriptHost.h"

#include "LogCapture.h"
#include "PluginHost.h"
#include "RootPath.h"
#include "ScriptSpy.h"
#include "SqlReader.h"

#include <sim/app_net_sim.h>

#include <QAbstractItemModel>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QQmlEngine>
#include <QTimer>

#include <algorithm>
#include <cstdio>

namespace {

const char kExitMarker[] = "sim.exit";

// Runs the pending deletions, then handles events for about `ms` milliseconds. A negative time
// counts as 0.
void spin(int ms)
{
    ScriptSpy::runDeferredDeletes();
    QEventLoop loop;
    QTimer::singleShot(qMax(0, ms), &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

ScriptHost::ScriptHost(QQmlEngine* engine, PluginHost* plugin, const QString& root, QObject* parent)
    : QObject(parent)
    , m_engine(engine)
    , m_plugin(plugin)
    , m_root(root)
{
}

int ScriptHost::run(const QString& scriptPath, const QJSValue& controller, const QJSValue& world, const QJSValue& gui)
{
    QFile file(scriptPath);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "voyanta-sim: cannot read script %s: %s\n", qPrintable(scriptPath),
                     qPrintable(file.errorString()));
        return 2;
    }
    QString source = QString::fromUtf8(file.readAll());
    // "#!" is no JavaScript inside a function body. Turning it into a comment, and not removing
    // the line, keeps the line numbers of the rest.
    if (source.startsWith(QLatin1String("#!")))
        source.insert(0, QLatin1String("//"));
    const QString fileName = QFileInfo(scriptPath).absoluteFilePath();

    // The wrapper opens on the script's first line, so error lines match the file.
    const QString program = QStringLiteral("(function (voyantaCtrl, sim, world, gui) { ") + source
                            + QStringLiteral("\n})");
    // The newline before the closing brackets matters: a script that ends in a // comment without
    // a line break would otherwise swallow them. This step only builds the function, so an error
    // here means that the script does not parse; none of its code has run yet.
    QJSValue function = m_engine->evaluate(program, fileName, 1);
    if (function.isError()) {
        reportError(function, fileName);
        return 1;
    }
    // newQObject() would otherwise leave an object without a parent to the JavaScript collector,
    // which could delete this host while C++ still uses it.
    QQmlEngine::setObjectOwnership(this, QQmlEngine::CppOwnership);
    const QJSValue result = function.call({controller, m_engine->newQObject(this), world, gui});
    // exit() ends the script by throwing, so its result is an error too. The flag has to be tested
    // first, or sim.exit(0) would be printed as an error and return 1.
    if (m_exitRequested)
        return m_exitCode;
    if (result.isError()) {
        reportError(result, fileName);
        return 1;
    }
    return 0;
}

void ScriptHost::reportError(const QJSValue& error, const QString& scriptPath)
{
    // A property that the error lacks turns into the text "undefined", which is why that word is
    // treated like an empty string here and for the stack.
    QString file = error.property(QStringLiteral("fileName")).toString();
    if (file.isEmpty() || file == QLatin1String("undefined"))
        file = scriptPath;
    if (file.startsWith(QLatin1String("file://")))
        file = file.mid(7);
    const int line = error.property(QStringLiteral("lineNumber")).toInt();
    std::fprintf(stderr, "%s:%d: %s\n", qPrintable(file), line, qPrintable(error.toString()));
    const QString stack = error.property(QStringLiteral("stack")).toString();
    if (!stack.isEmpty() && stack != QLatin1String("undefined"))
        std::fprintf(stderr, "%s\n", qPrintable(stack));
    std::fflush(stderr);
}

bool ScriptHost::stopped()
{
    if (m_exitRequested)
        m_engine->throwError(QString::fromLatin1(kExitMarker));
    return m_exitRequested;
}

// throwError() only marks the error; the script sees it once the C++ method has returned. A caller
// must therefore return right after fail(), or the rest of its body still runs.
void ScriptHost::fail(const QString& message)
{
    m_engine->throwError(message);
}

// Converts to a list of variants, which the engine can hand to a script as an array. As a property
// read it does not go through stopped() and still works after exit().
QVariantList ScriptHost::statuses() const
{
    QVariantList out;
    for (int s : m_plugin->statuses())
        out.append(s);
    return out;
}

// The spy is connected only now, so an emission that came before this call is missed. A script
// that triggers the signal itself should create a spy() first and look at its count.
bool ScriptHost::wait(QObject* object, const QString& signal, int timeoutMs)
{
    if (stopped())
        return false;
    if (!object) {
        m_engine->throwError(QJSValue::TypeError, QStringLiteral("sim.wait: the first argument is no QObject"));
        return false;
    }
    const QMetaMethod method = ScriptSpy::findSignal(object, signal);
    if (!method.isValid()) {
        fail(QStringLiteral("sim.wait: %1 has no signal \"%2\"")
                 .arg(QString::fromLatin1(object->metaObject()->className()), signal));
        return false;
    }
    ScriptSpy spy(object, method);
    return spy.wait(timeoutMs);
}

QObject* ScriptHost::spy(QObject* object, const QString& signal)
{
    if (stopped())
        return nullptr;
    if (!object) {
        m_engine->throwError(QJSValue::TypeError, QStringLiteral("sim.spy: the first argument is no QObject"));
        return nullptr;
    }
    const QMetaMethod method = ScriptSpy::findSignal(object, signal);
    if (!method.isValid()) {
        fail(QStringLiteral("sim.spy: %1 has no signal \"%2\"")
                 .arg(QString::fromLatin1(object->metaObject()->className()), signal));
        return nullptr;
    }
    // No parent: the script owns it and the collector deletes it.
    auto* spy = new ScriptSpy(object, method);
    QQmlEngine::setObjectOwnership(spy, QQmlEngine::JavaScriptOwnership);
    return spy;
}

// Polls the condition about every 10 ms. It is tested before the clock, so it runs at least once
// even with a time-out of 0. With 25 ms and a scale of 1 the tests fall near 0, 10, 20 and 30 ms,
// and the one at 30 gives up if it is still false.
bool ScriptHost::waitFor(QJSValue condition, int timeoutMs)
{
    if (stopped())
        return false;
    if (!condition.isCallable()) {
        m_engine->throwError(QJSValue::TypeError, QStringLiteral("sim.waitFor: the first argument is no function"));
        return false;
    }
    QElapsedTimer elapsed;
    elapsed.start();
    for (;;) {
        const QJSValue value = condition.call();
        // exit() called inside the condition also makes call() return an error value. Testing the
        // flag first keeps it from being reported as a failing condition.
        if (m_exitRequested)
            return false;
        if (value.isError()) {
            // Qt 5 cannot rethrow the value itself; keep its message and place.
            fail(QStringLiteral("sim.waitFor: the condition threw %1 (%2:%3)")
                     .arg(value.toString(), value.property(QStringLiteral("fileName")).toString(),
                          value.property(QStringLiteral("lineNumber")).toString()));
            return false;
        }
        if (value.toBool())
            return true;
        if (elapsed.elapsed() >= ScriptSpy::scaledTimeout(timeoutMs))
            return false;
        spin(10);
    }
}

void ScriptHost::settle(int timeoutMs)
{
    if (stopped())
        return;
    ScriptSpy::runDeferredDeletes();
    QElapsedTimer elapsed;
    elapsed.start();
    // The limit is only looked at between spins, so the wait may run past it by one spin. The
    // count is read again afterwards, so an answer handled in the last spin still passes.
    while (VoyantaSim::Net::pendingCount() != 0 && elapsed.elapsed() < ScriptSpy::scaledTimeout(timeoutMs))
        spin(10);
    check(VoyantaSim::Net::pendingCount() == 0, QStringLiteral("answers handled"));
}

void ScriptHost::sleep(int ms)
{
    if (stopped())
        return;
    spin(ms);
}

void ScriptHost::log(const QJSValue& text)
{
    if (stopped())
        return;
    // Any value is accepted and printed as JavaScript would spell it, so null prints "null". The
    // flush keeps the output in order with what goes to stderr.
    const QByteArray bytes = text.toString().toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void ScriptHost::exit(int code)
{
    // The first exit code stands: after sim.exit(3) is caught, sim.exit(0) throws here and leaves
    // 3.
    if (stopped())
        return;
    m_exitRequested = true;
    m_exitCode = code;
    // Unwind the script; run() sees the request and returns the code.
    m_engine->throwError(QString::fromLatin1(kExitMarker));
}

QString ScriptHost::readFile(const QString& path)
{
    if (stopped())
        return {};
    QString error;
    const QString resolved = RootPath::resolveExisting(m_root, path, &error);
    if (resolved.isEmpty()) {
        fail(QStringLiteral("sim.readFile: ") + error);
        return {};
    }
    QFile file(resolved);
    if (!file.open(QIODevice::ReadOnly)) {
        fail(QStringLiteral("sim.readFile: %1: %2").arg(path, file.errorString()));
        return {};
    }
    // The bytes are decoded as UTF-8, and invalid sequences are replaced, so binary content does
    // not survive.
    return QString::fromUtf8(file.readAll());
}

bool ScriptHost::fileExists(const QString& path)
{
    if (stopped())
        return false;
    QString error;
    // The reason is dropped: a path outside the root gives false just like a missing one. A folder
    // counts as existing.
    return !RootPath::resolveExisting(m_root, path, &error).isEmpty();
}

QJSValue ScriptHost::listDir(const QString& path)
{
    if (stopped())
        return {};
    QString error;
    const QString resolved = RootPath::resolveExisting(m_root, path, &error);
    // `error` is still empty when the path resolved but is no folder, which is how the two
    // messages are told apart.
    if (resolved.isEmpty() || !QFileInfo(resolved).isDir()) {
        fail(QStringLiteral("sim.listDir: ") + (error.isEmpty() ? path + QStringLiteral(" is no folder") : error));
        return {};
    }
    // Each entry as it is (a link is not followed), hidden ones too, in
    // byte order of the names.
    const QDir dir(resolved);
    QStringList names = dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                      QDir::NoSort);
    std::sort(names.begin(), names.end(),
              [](const QString& a, const QString& b) { return QFile::encodeName(a) < QFile::encodeName(b); });
    QJSValue out = m_engine->newArray(quint32(names.size()));
    for (int i = 0; i < names.size(); ++i) {
        const QFileInfo info(dir.filePath(names.at(i)));
        QJSValue entry = m_engine->newObject();
        entry.setProperty(QStringLiteral("name"), names.at(i));
        // isSymLink() has to be asked first, because isDir() and isFile() answer for the target of
        // a link.
        entry.setProperty(QStringLiteral("type"), info.isSymLink() ? QStringLiteral("link")
                                                  : info.isDir()   ? QStringLiteral("folder")
                                                  : info.isFile()  ? QStringLiteral("file")
                                                                   : QStringLiteral("other"));
        // A double, since JavaScript numbers are doubles. Links, folders and other entries report
        // 0.
        entry.setProperty(QStringLiteral("size"), double(info.isSymLink() || !info.isFile() ? 0 : info.size()));
        out.setProperty(quint32(i), entry);
    }
    return out;
}

// Runs one statement on the database under the root and returns an array of rows, each an array of
// cells. Values travel as text both ways: the parameters [5, null] are passed as "5" and a null
// value, and a cell comes back as a string or null, so a script must convert numbers itself.
QJSValue ScriptHost::sql(const QString& statement, const QJSValue& params)
{
    if (stopped())
        return {};
    QVariantList values;
    if (!params.isUndefined() && !params.isNull()) {
        if (!params.isArray()) {
            m_engine->throwError(QJSValue::TypeError, QStringLiteral("sim.sql: the parameters must be an array"));
            return {};
        }
        const int n = params.property(QStringLiteral("length")).toInt();
        for (int i = 0; i < n; ++i) {
            const QJSValue v = params.property(quint32(i));
            values.append(v.isNull() || v.isUndefined() ? QVariant() : QVariant(v.toString()));
        }
    }
    const QString database = QDir(m_root).filePath(QStringLiteral("var/database/voyanta.db"));
    const SqlReader::Result r = SqlReader::query(database, statement, values);
    if (!r.ok) {
        fail(QStringLiteral("sim.sql: ") + r.error);
        return {};
    }
    QJSValue rows = m_engine->newArray(quint32(r.rows.size()));
    for (int i = 0; i < r.rows.size(); ++i) {
        const QVariantList& row = r.rows.at(i);
        QJSValue cells = m_engine->newArray(quint32(row.size()));
        for (int c = 0; c < row.size(); ++c)
            cells.setProperty(quint32(c),
                              row.at(c).isNull() ? QJSValue(QJSValue::NullValue) : QJSValue(row.at(c).toString()));
        rows.setProperty(quint32(i), cells);
    }
    return rows;
}

QJSValue ScriptHost::rows(QObject* model)
{
    if (stopped())
        return {};
    auto* itemModel = qobject_cast<QAbstractItemModel*>(model);
    if (!itemModel) {
        m_engine->throwError(QJSValue::TypeError, QStringLiteral("sim.rows: the argument is no item model"));
        return {};
    }
    // roleNames() is a hash without a fixed order. Sorting the role numbers gives each value a
    // stable place: with roles 258 and 257, a row is [value of 257, value of 258]. Only column 0
    // of the top-level rows is read.
    QList<int> roles = itemModel->roleNames().keys();
    std::sort(roles.begin(), roles.end());
    const int count = itemModel->rowCount();
    QJSValue rows = m_engine->newArray(quint32(count));
    for (int r = 0; r < count; ++r) {
        const QModelIndex index = itemModel->index(r, 0);
        QJSValue values = m_engine->newArray(quint32(roles.size()));
        for (int i = 0; i < roles.size(); ++i)
            values.setProperty(quint32(i), m_engine->toScriptValue(itemModel->data(index, roles.at(i))));
        rows.setProperty(quint32(r), values);
    }
    return rows;
}

QStringList ScriptHost::logs(const QString& category)
{
    if (stopped())
        return {};
    QStringList out;
    for (const LogCapture::Line& l : LogCapture::lines(category))
        out.append(l.text);
    return out;
}

QJSValue ScriptHost::logEntries(const QString& category)
{
    if (stopped())
        return {};
    // Indexed by the number of the message type, so the order must follow QtMsgType, where info
    // comes last as 4. A number outside the table is reported as "debug".
    static const char* const typeNames[] = {"debug", "warning", "critical", "fatal", "info"};
    const QVector<LogCapture::Line> lines = LogCapture::lines(category);
    QJSValue out = m_engine->newArray(quint32(lines.size()));
    for (int i = 0; i < lines.size(); ++i) {
        const LogCapture::Line& l = lines.at(i);
        QJSValue entry = m_engine->newObject();
        entry.setProperty(QStringLiteral("category"), l.category);
        const int type = int(l.type);
        entry.setProperty(QStringLiteral("type"),
                          QString::fromLatin1(type >= 0 && type <= 4 ? typeNames[type] : "debug"));
        entry.setProperty(QStringLiteral("text"), l.text);
        out.setProperty(quint32(i), entry);
    }
    return out;
}

void ScriptHost::check(const QJSValue& condition, const QString& message)
{
    if (stopped())
        return;
    // JavaScript truth applies: 0, NaN, "", null and undefined fail, while an empty array passes.
    if (!condition.toBool())
        fail(QStringLiteral("check failed: ") + (message.isEmpty() ? QStringLiteral("(no message)") : message));
}

QString ScriptHost::env(const QString& name)
{
    if (stopped())
        return {};
    // An unset variable and an empty one both give an empty string.
    return qEnvironmentVariable(name.toLocal8Bit().constData());
}
