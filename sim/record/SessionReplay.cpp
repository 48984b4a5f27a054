/*
 * Replays a recorded session against a live controller and stops at the first difference. load
 * sorts the record into top-level inputs, inputs nested under a signal, and expected outputs per
 * channel; run then plays each top-level input once all outputs recorded before it have come.
 * Signals reach emitting, platform requests come through polling, and both end in observe, which
 * compares them with the next record of their channel. Deliveries by platform threads are held in
 * hooks until play reaches their input. Values that differ between sessions are learnt on the way
 * and substituted in later inputs.
 */
#include "SessionReplay.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QJSEngine>
#include <QJsonArray>
#include <QJsonDocument>

#include <cstdio>

#include <sim/app_net_sim.h>

namespace {

// Waits with the event loop running, so that signals, timers and queued calls are still handled
// meanwhile; a plain sleep would hold back the very outputs being waited for.
void spin(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Reports go to stderr and are flushed at once; only the final success line goes to stdout.
void print(const QString& text)
{
    std::fprintf(stderr, "%s\n", qPrintable(text));
    std::fflush(stderr);
}

} // namespace

SessionReplay::SessionReplay(QObject* parent)
    : QObject(parent)
    , m_platform([this](const QJsonObject& output) { observe(output); })
{
    // Requests and commands can appear in the platform logs without a controller signal to prompt
    // a poll, so the timer looks for them too.
    m_pollTimer.setInterval(25);
    connect(&m_pollTimer, &QTimer::timeout, this, &SessionReplay::pollPlatform);
    // How long an output may keep us waiting; slower builds (sanitizers) set more.
    bool ok = false;
    // Unset, non-numeric, zero and negative values leave the default of m_waitMs in place.
    const int wait = qEnvironmentVariableIntValue("VOYANTA_REPLAY_WAIT_MS", &ok);
    if (ok && wait > 0)
        m_waitMs = wait;
}

bool SessionReplay::load(const QString& path, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        *error = QStringLiteral("cannot read the record %1: %2").arg(path, file.errorString());
        return false;
    }
    // Counts the lines of the file, blank ones too, and serves the messages of load alone. A
    // Record's line is its "n" instead, which the recorder starts at 1 after the session line.
    int lineNumber = 0;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine().trimmed();
        ++lineNumber;
        if (line.isEmpty())
            continue;
        QJsonParseError parseError;
        const QJsonDocument doc = QJsonDocument::fromJson(line, &parseError);
        if (!doc.isObject()) {
            *error =
                QStringLiteral("%1:%2: no JSON object (%3)").arg(path).arg(lineNumber).arg(parseError.errorString());
            return false;
        }
        const QJsonObject o = doc.object();
        const QString kind = o.value(QStringLiteral("kind")).toString();
        // A missing version reads as 0 and is refused like one that is too new.
        if (lineNumber == 1) {
            if (kind != QLatin1String("session")
                || o.value(QStringLiteral("version")).toInt() < SessionLog::kOldestVersion
                || o.value(QStringLiteral("version")).toInt() > SessionLog::kVersion) {
                *error = QStringLiteral("%1: no session record of version %2 on its first line")
                             .arg(path)
                             .arg(SessionLog::kVersion);
                return false;
            }
            m_header = o;
            m_salt = QByteArray::fromHex(o.value(QStringLiteral("salt")).toString().toLatin1());
            continue;
        }
        Record r{o, o.value(QStringLiteral("n")).toInt()};
        // A note is neither played nor compared: playCall looks it up by the line of the call
        // whose list it describes.
        if (kind == QLatin1String("returned")) {
            QStringList ids;
            for (const QJsonValue& v : o.value(QStringLiteral("ids")).toArray())
                ids.append(v.toString());
            m_returned.insert(o.value(QStringLiteral("of")).toInt(), ids);
            continue;
        }
        if (SessionLog::isOutput(kind)) {
            // File order is kept within a channel, so the number of outputs seen there is also the
            // index of the next one expected.
            m_expected[SessionLog::channelOf(o)].append(r);
        } else if (SessionLog::isInput(kind)) {
            // Nested deliveries count as well. holdDelivery uses this total to tell a recorded
            // delivery from a surplus one.
            if (SessionLog::isDelivery(kind))
                ++m_answersRecorded[SessionLog::deliveryKey(o)];
            // Inputs made during a signal are left out of m_inputs; emitting plays them when that
            // signal comes again.
            if (o.contains(QStringLiteral("in")))
                m_nested[o.value(QStringLiteral("in")).toInt()].append(r);
            else
                m_inputs.append(r);
        } else {
            *error = QStringLiteral("%1:%2: unknown kind \"%3\"").arg(path).arg(lineNumber).arg(kind);
            return false;
        }
        // Inputs and outputs together in file order, for the reports of differ and inputBefore.
        m_records.append(r);
    }
    // Reached with no header when the file has no lines or only blank ones.
    if (m_header.isEmpty()) {
        *error = QStringLiteral("%1 is empty").arg(path);
        return false;
    }
    return true;
}

// Sets the hooks that make platform threads wait for their turn. The before hook may block its
// thread in holdDelivery; the after hook counts the delivery as done, which play is waiting for.
void SessionReplay::holdPlatform()
{
    SessionLog::observeDeliveries([this](const QString& source) {
        // The record names the account client's deliveries by kind and id, the others by source.
        const auto keyOf = [source](int a, int b) {
            // For "net" the first number is the delivery kind and the second the id, and both
            // enter the key. Other sources are counted by name alone, so their two numbers are
            // ignored.
            if (source == QLatin1String("net"))
                return SessionLog::deliveryKey(
                    QJsonObject{{QStringLiteral("kind"),
                                 a == VoyantaSim::Net::Push ? QStringLiteral("push") : QStringLiteral("answer")},
                                {QStringLiteral("id"), b}});
            return SessionLog::deliveryKey(
                QJsonObject{{QStringLiteral("kind"), QStringLiteral("event")}, {QStringLiteral("source"), source}});
        };
        return SessionLog::DeliveryHooks{[this, keyOf](int a, int b) { holdDelivery(keyOf(a, b)); },
                                         [this, keyOf](int a, int b) {
                                             {
                                                 std::unique_lock<std::mutex> lock(m_answersMutex);
                                                 // No wake-up is needed here: play checks this count
                                                 // again in each round of waitUntil.
                                                 ++m_answersDone[keyOf(a, b)];
                                             }
                                             // The hook can run on a platform thread, while the
                                             // logs are compared on the thread of this object,
                                             // hence the queued call.
                                             QMetaObject::invokeMethod(this, "pollPlatform", Qt::QueuedConnection);
                                         }};
    });
}

// Returns 0 when nothing differed, 1 for a difference and 2 when an input could not be played.
int SessionReplay::run(ControllerProxy* proxy, QJSEngine* engine, const QJSValue& world, const QJSValue& gui,
                       const QString& root, bool fullSpeed)
{
    m_gui = gui;
    m_root = root;
    m_proxy = proxy;
    m_engine = engine;
    m_world = world;
    // Taken once before the first input; masked arguments are resolved against this list.
    m_passwords = SessionLog::worldPasswords();
    proxy->setObserver(this);
    m_pollTimer.start();
    m_clock.start();

    int outputs = 0;
    for (auto it = m_expected.constBegin(); it != m_expected.constEnd(); ++it)
        outputs += it.value().size();
    int code = 0;
    for (const Record& input : qAsConst(m_inputs)) {
        const int line = input.line;
        const double at = input.json.value(QStringLiteral("t")).toDouble();
        // Keeps the recorded pace. The limit includes the due time itself: an input at t=5000 may
        // be waited for 5000 ms plus m_waitMs, so the pause alone does not count as a missing
        // output.
        if (!fullSpeed && !waitUntil([&] { return m_clock.elapsed() >= at; }, int(at) + m_waitMs))
            break;
        // An input may depend on what came before it, so outputs with a smaller line number must
        // have arrived first, even at full speed.
        if (!waitUntil([&] { return outputsBefore(line); }, m_waitMs))
            break;
        if (!play(input)) {
            code = 2;
            break;
        }
        // Compares what the input asked of the platform directly, before the next input adds to
        // the logs.
        pollPlatform();
        if (m_failed)
            break;
    }
    if (!m_failed && code == 0) {
        // Every recorded output must come; then nothing more may.
        if (waitUntil([&] { return outputsBefore(INT_MAX); }, m_waitMs)) {
            // A grace period in which a surplus output can still turn up; observe reports it as
            // coming after the last recorded one.
            spin(300);
            pollPlatform();
        }
    }
    {
        // Whatever is still held goes on; nothing is compared any more.
        std::unique_lock<std::mutex> lock(m_answersMutex);
        // Set under the mutex, so that a thread in holdDelivery cannot miss it between its check
        // and its wait.
        m_stopping = true;
        m_released.notify_all();
    }
    SessionLog::observeDeliveries({});
    m_pollTimer.stop();
    proxy->setObserver(nullptr);
    // Tested before m_failed, because an unplayable nested input sets both flags and must yield 2.
    if (code != 0 || m_unplayable)
        return 2;
    if (m_failed)
        return 1;
    // The inputs counted here are the top-level ones; those nested under signals are not in
    // m_inputs.
    std::fprintf(stdout, "voyanta-sim: replay of %d inputs and %d outputs: no difference\n", int(m_inputs.size()),
                 outputs);
    std::fflush(stdout);
    return 0;
}

bool SessionReplay::outputsBefore(int line) const
{
    for (auto it = m_expected.constBegin(); it != m_expected.constEnd(); ++it) {
        const int seen = m_seen.value(it.key());
        const QVector<Record>& expected = it.value();
        if (seen < expected.size() && expected.at(seen).line < line)
            return false;
    }
    return true;
}

// Runs the event loop until `ready` holds. False means that a difference was found, here or while
// waiting, or that the time ran out.
bool SessionReplay::waitUntil(const std::function<bool()>& ready, int limitMs)
{
    QElapsedTimer waited;
    waited.start();
    while (!m_failed && !ready()) {
        if (waited.elapsed() > limitMs) {
            // The first recorded output that did not come.
            int firstLine = INT_MAX;
            // Channels advance independently, so the earliest missing output is the smallest
            // pending line over all of them.
            QString channel;
            for (auto it = m_expected.constBegin(); it != m_expected.constEnd(); ++it) {
                const int seen = m_seen.value(it.key());
                if (seen < it.value().size() && it.value().at(seen).line < firstLine) {
                    firstLine = it.value().at(seen).line;
                    channel = it.key();
                }
            }
            // With no output pending nothing is reported and m_failed stays as it was; the caller
            // has to explain the timeout, as play does for a delivery.
            if (!channel.isEmpty())
                differ(QStringLiteral("did not come within %1 ms").arg(limitMs), firstLine, QString());
            return false;
        }
        // Signals handled in here enter emitting, which may play nested inputs and so come back to
        // waitUntil.
        spin(2);
        pollPlatform();
    }
    return !m_failed;
}

// After the first difference the logs are no longer read, so one report is not followed by others
// that result from it.
void SessionReplay::pollPlatform()
{
    if (!m_failed)
        m_platform.poll();
}

// Compares a controller signal and then plays the inputs recorded as reactions to it, while it is
// still being delivered.
void SessionReplay::emitting(const QMetaMethod& signal, bool fromPlatform)
{
    // Requests made before the signal are compared before it, in the order the recorder wrote
    // them.
    pollPlatform();
    // Version 1 records do not mark platform-thread signals; leaving the mark out here keeps them
    // all in one channel.
    const bool threadsApart = m_header.value(QStringLiteral("version")).toInt() >= 2;
    const QJsonObject output = SessionLog::signalRecord(signal, fromPlatform && threadsApart);
    const QString channel = SessionLog::channelOf(output);
    // Read before observe advances the count, as it identifies the recorded signal that this one
    // answers to.
    const int index = m_seen.value(channel);
    observe(output);
    if (m_failed)
        return;
    // What QML did when this signal came, done now as then.
    const int line = m_expected.value(channel).at(index).line;
    for (const Record& nested : m_nested.value(line)) {
        if (!play(nested)) {
            m_unplayable = m_failed = true; // stops the replay; exit code 2
            return;
        }
        if (m_failed)
            return;
    }
}

// Matches an output with the next record of its channel by position. The count advances whatever
// the comparison gives.
void SessionReplay::observe(const QJsonObject& output)
{
    if (m_failed)
        return;
    const QString channel = SessionLog::channelOf(output);
    const int index = m_seen.value(channel);
    m_seen[channel] = index + 1;
    // A channel the record does not know yields an empty list, so its first output is already a
    // surplus one.
    const QVector<Record>& expected = m_expected[channel];
    if (index >= expected.size()) {
        differ(QStringLiteral("came after the last recorded %1").arg(channel), -1, SessionLog::describe(output));
        return;
    }
    const Record& recorded = expected.at(index);
    // Each side is reduced with its own root folder, so paths under different roots compare equal.
    if (SessionLog::comparable(recorded.json, m_header.value(QStringLiteral("root")).toString())
        != SessionLog::comparable(output, m_root))
        differ(QStringLiteral("differs"), recorded.line, SessionLog::describe(output));
    else
        learn(recorded.json, output);
}

// Called for outputs that compare equal, whose arguments can still differ in root or time stamp.
// Pairs them by position and remembers the new text for each old one; an output without "args"
// teaches nothing.
void SessionReplay::learn(const QJsonObject& recorded, const QJsonObject& replayed)
{
    const QJsonArray before = recorded.value(QStringLiteral("args")).toArray();
    const QJsonArray now = replayed.value(QStringLiteral("args")).toArray();
    for (int i = 0; i < before.size() && i < now.size(); ++i) {
        if (before.at(i).isString() && before.at(i) != now.at(i))
            m_learnt.insert(before.at(i).toString(), now.at(i).toString());
    }
}

// Carries a recorded value over to this session. Arrays and objects are walked recursively, object
// keys stay, and anything but strings passes unchanged.
QJsonValue SessionReplay::translated(const QJsonValue& value) const
{
    if (value.isArray()) {
        QJsonArray out;
        for (const QJsonValue& v : value.toArray())
            out.append(translated(v));
        return out;
    }
    if (value.isObject()) {
        QJsonObject out = value.toObject();
        for (auto it = out.begin(); it != out.end(); ++it)
            it.value() = translated(it.value());
        return out;
    }
    if (!value.isString())
        return value;
    const QString text = value.toString();
    const auto learnt = m_learnt.constFind(text);
    // A learnt text matches as a whole and is already this session's value, so the root is not
    // replaced in it.
    if (learnt != m_learnt.constEnd())
        return *learnt;
    const QString recordedRoot = m_header.value(QStringLiteral("root")).toString();
    // With roots /tmp/a recorded and /tmp/b now, "/tmp/a/log/x" becomes "/tmp/b/log/x".
    if (!recordedRoot.isEmpty() && !m_root.isEmpty() && text.contains(recordedRoot))
        return QString(text).replace(recordedRoot, m_root);
    return value;
}

// Names the nearest input before a line, nested ones and deliveries included. INT_MAX gives the
// last input of the record.
QString SessionReplay::inputBefore(int line) const
{
    for (int i = m_records.size() - 1; i >= 0; --i) {
        const Record& r = m_records.at(i);
        if (r.line < line && SessionLog::isInput(r.json.value(QStringLiteral("kind")).toString()))
            return QStringLiteral("line %1 (t=%2 ms): %3")
                .arg(r.line)
                .arg(r.json.value(QStringLiteral("t")).toDouble())
                .arg(SessionLog::describe(r.json));
    }
    return QStringLiteral("the start");
}

// Reports a difference and ends the replay through m_failed, which the waiting loops check. A
// negative line means an output without a recorded counterpart; an empty `replayed` means a
// recorded one that did not come.
void SessionReplay::differ(const QString& what, int recordedLine, const QString& replayed)
{
    m_failed = true;
    if (m_header.contains(QStringLiteral("usedRoot")))
        print(
            QStringLiteral("voyanta-sim: the session was recorded on a root that earlier runs had used; "
                           "this replay started on a fresh one"));
    if (recordedLine < 0) {
        print(
            QStringLiteral("voyanta-sim: replay differs: %1 %2 (after %3)").arg(replayed, what, inputBefore(INT_MAX)));
        return;
    }
    QJsonObject recorded;
    for (const Record& r : qAsConst(m_records)) {
        if (r.line == recordedLine)
            recorded = r.json;
    }
    print(QStringLiteral("voyanta-sim: replay differs at line %1 (t=%2 ms) of the record, after input %3:")
              .arg(recordedLine)
              .arg(recorded.value(QStringLiteral("t")).toDouble())
              .arg(inputBefore(recordedLine)));
    print(QStringLiteral("  recorded: %1").arg(SessionLog::describe(recorded)));
    print(replayed.isEmpty() ? QStringLiteral("  replayed: nothing (%1)").arg(what)
                             : QStringLiteral("  replayed: %1").arg(replayed));
}

// False only for an input that cannot be played. A delivery that fails to come returns true, as
// differ has then already recorded it as a difference.
bool SessionReplay::play(const Record& input)
{
    const QJsonObject& r = input.json;
    const QString kind = r.value(QStringLiteral("kind")).toString();
    QString error;
    bool ok = true;
    if (kind == QLatin1String("call")) {
        ok = playCall(r, &error);
    } else if (kind == QLatin1String("set")) {
        ok = playSet(r, &error);
    } else if (kind == QLatin1String("world")) {
        ok = playWorld(r, &error);
    } else {
        // The world answers by itself; let this answer through and wait until
        // it has been handled.
        const QString key = SessionLog::deliveryKey(r);
        int wanted = 0;
        {
            std::unique_lock<std::mutex> lock(m_answersMutex);
            // The ordinal of this delivery among those with its key. For the second one `wanted`
            // is 2: it lets the second arrival pass holdDelivery and waits until two are done.
            wanted = ++m_answersPlayed[key];
            m_released.notify_all();
        }
        waitUntil(
            [&] {
                // Locked for the check alone; held across the wait, the mutex would keep the after
                // hook from counting.
                std::unique_lock<std::mutex> lock(m_answersMutex);
                return m_answersDone.value(key) >= wanted;
            },
            m_waitMs);
        {
            std::unique_lock<std::mutex> lock(m_answersMutex);
            // waitUntil reports a missing output if there is one; this covers the delivery itself
            // staying away with no output pending.
            if (!m_failed && m_answersDone.value(key) < wanted)
                differ(QStringLiteral("the %1 did not come").arg(SessionLog::describe(r)), input.line, QString());
        }
        // As when it was recorded: what the callback handed to this thread comes before the next input.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
        return true;
    }
    if (!ok)
        print(QStringLiteral("voyanta-sim: line %1 of the record cannot be replayed: %2").arg(input.line).arg(error));
    return ok;
}

// Blocks the delivering thread until play has reached as many deliveries of this key as have
// arrived. If play got there first, the thread passes without waiting.
void SessionReplay::holdDelivery(const QString& key)
{
    std::unique_lock<std::mutex> lock(m_answersMutex);
    const int ordinal = ++m_answersArrived[key];
    // One the record does not hold goes through at once: its outputs are the difference.
    if (ordinal > m_answersRecorded.value(key))
        return;
    QElapsedTimer held;
    held.start();
    // The short waits let the time limit be checked even without a wake-up. After four times
    // m_waitMs the delivery goes on regardless, so its thread is not stuck for good.
    while (!m_stopping && m_answersPlayed.value(key) < ordinal && held.elapsed() < 4 * m_waitMs)
        m_released.wait_for(lock, std::chrono::milliseconds(50));
}

// Rebuilds the recorded call and makes it through the proxy, then learns the identifiers in a
// returned list. False, with the reason, if the method or an argument does not fit.
bool SessionReplay::playCall(const QJsonObject& r, QString* error)
{
    QObject* controller = m_proxy->target();
    const QMetaObject* mo = controller->metaObject();
    const QByteArray signature = r.value(QStringLiteral("method")).toString().toLatin1();
    const int index = mo->indexOfMethod(signature.constData());
    if (index < 0) {
        *error = QStringLiteral("the controller has no method %1").arg(QString::fromLatin1(signature));
        return false;
    }
    const QMetaMethod method = mo->method(index);
    // Masked passwords are restored first, as that needs the recorded digests; the resulting texts
    // are then translated.
    const QJsonArray args =
        translated(SessionLog::unmaskSecrets(m_salt, r.value(QStringLiteral("args")), m_passwords)).toArray();
    const QList<QByteArray> types = method.parameterTypes();
    if (args.size() != types.size()) {
        *error = QStringLiteral("%1 takes %2 arguments, the record has %3")
                     .arg(QString::fromLatin1(signature))
                     .arg(types.size())
                     .arg(args.size());
        return false;
    }
    // Owns the argument values while argv points into it, so it must keep its size and outlive the
    // metacall.
    QVector<SessionLog::Argument> storage(types.size());
    QVector<void*> argv(types.size() + 1, nullptr);
    for (int i = 0; i < types.size(); ++i) {
        if (!storage[i].set(types.at(i), args.at(i), mo, error))
            return false;
        argv[i + 1] = storage[i].data();
    }
    QVariant result;
    // argv[0] is the place for the return value. It stays null for void and unregistered types,
    // where there is nothing to store.
    if (method.returnType() != QMetaType::Void && method.returnType() != QMetaType::UnknownType) {
        result = QVariant(method.returnType(), nullptr);
        argv[0] = result.data();
    }
    // Through the proxy, so that the controller's signals reach this replay in order.
    QMetaObject::metacall(m_proxy, QMetaObject::InvokeMetaMethod, index, argv.data());
    const auto returned = m_returned.constFind(r.value(QStringLiteral("n")).toInt());
    if (returned != m_returned.constEnd() && result.userType() == qMetaTypeId<QObjectList>()) {
        const QStringList now = SessionLog::itemIdentifiers(result.value<QObjectList>());
        // Items are paired by position. If the record returned "3", "5" and this call "4", "5", a
        // later argument "3" is passed as "4".
        for (int i = 0; i < returned->size() && i < now.size(); ++i) {
            if (returned->at(i) != now.at(i))
                m_learnt.insert(returned->at(i), now.at(i));
        }
    }
    return true;
}

// Writes a recorded property value through the proxy, after translating its texts. An unknown
// property or an unsuitable value makes the input unplayable.
bool SessionReplay::playSet(const QJsonObject& r, QString* error)
{
    const QMetaObject* mo = m_proxy->target()->metaObject();
    const QByteArray name = r.value(QStringLiteral("property")).toString().toLatin1();
    const int index = mo->indexOfProperty(name.constData());
    if (index < 0) {
        *error = QStringLiteral("the controller has no property %1").arg(QString::fromLatin1(name));
        return false;
    }
    SessionLog::Argument value;
    if (!value.set(mo->property(index).typeName(), translated(r.value(QStringLiteral("value"))), mo, error))
        return false;
    // Qt's layout for a property write: the value, an optional variant, then pointers to status
    // and flags.
    void* argv[] = {value.data(), nullptr, nullptr, nullptr};
    int status = -1;
    int flags = 0;
    argv[2] = &status;
    argv[3] = &flags;
    QMetaObject::metacall(m_proxy, QMetaObject::WriteProperty, index, argv);
    return true;
}

bool SessionReplay::playWorld(const QJsonObject& r, QString* error)
{
    const QString control = r.value(QStringLiteral("control")).toString();
    // "gui.press" looks up "press" on the gui object; names without the prefix belong to the
    // world.
    const bool ofGui = control.startsWith(QLatin1String("gui."));
    const QJSValue owner = ofGui ? m_gui : m_world;
    QJSValue function = owner.property(ofGui ? control.mid(4) : control);
    if (!function.isCallable()) {
        *error = QStringLiteral("the world has no control %1").arg(control);
        return false;
    }
    const QJsonArray args =
        translated(SessionLog::unmaskSecrets(m_salt, r.value(QStringLiteral("args")), m_passwords)).toArray();
    QJSValueList values;
    for (const QJsonValue& a : args)
        values.append(m_engine->toScriptValue(a.toVariant()));
    // The owner is passed as `this`, as in a normal method call from a script.
    const QJSValue result = function.callWithInstance(owner, values);
    // A script exception comes back as an error value and not as a C++ exception, so it has to be
    // checked here.
    if (result.isError()) {
        *error = QStringLiteral("world.%1 threw %2").arg(control, result.toString());
        return false;
    }
    return true;
}
