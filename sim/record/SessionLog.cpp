/*
 * Turns calls, property writes, deliveries and platform traffic into JSON records, and recorded
 * values back into call arguments. Kind strings divide the records into inputs and outputs. Values
 * go out through argumentToJson and come back through Argument::set and Argument::data; passwords
 * go out through maskSecrets and come back through unmaskSecrets, which needs the same salt and a
 * list of candidates. PlatformLogs hands new entries of the simulator's logs to its sink, counting
 * from marks in a shared static, so markSessionStart has to run before an object's first poll.
 */
#include "SessionLog.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMessageAuthenticationCode>
#include <QMetaObject>
#include <QMetaProperty>
#include <QMetaType>
#include <QRegularExpression>

#include <sim/app_net_sim.h>
#include <sim/hal_sim.h>
#include <sim/media_sim.h>
#include <sim/qor_sim.h>
#include <sim/source_sim.h>
#include <sim/navi_sim.h>
#include <sim/nettools_sim.h>

namespace SessionLog {

namespace {

// The single key of a masked value. unmaskSecrets recognises a mask by it, so a record made with
// another key would no longer be unmasked.
const QString kSecret = QStringLiteral("secret");

// HMAC-SHA256 with the salt as key, written as 64 hex digits. The same text and salt give the same
// digest, so equal passwords stay equal when masked.
QString digest(const QByteArray& salt, const QString& text)
{
    return QString::fromLatin1(
        QMessageAuthenticationCode::hash(text.toUtf8(), salt, QCryptographicHash::Sha256).toHex());
}

// Reduces a parameter type to the name that the type lookups expect: "const QString&" becomes
// "QString" and "const char*" becomes "char*".
QByteArray bareType(QByteArray name)
{
    name = name.trimmed();
    if (name.startsWith("const "))
        name = name.mid(6);
    while (name.endsWith('&'))
        name.chop(1);
    return name.trimmed();
}

// True when the class or one of its bases declares the enum; a null owner gives false.
bool isOwnEnum(const QByteArray& name, const QMetaObject* owner)
{
    for (const QMetaObject* mo = owner; mo; mo = mo->superClass()) {
        if (mo->indexOfEnumerator(name.constData()) >= 0)
            return true;
    }
    return false;
}

// Gathers every string stored under a password-like key, at any depth. Duplicates and empty
// strings are kept, so users of the list must expect both.
void collectPasswords(const QJsonValue& value, QStringList* out)
{
    if (value.isArray()) {
        for (const QJsonValue& v : value.toArray())
            collectPasswords(v, out);
    } else if (value.isObject()) {
        const QJsonObject o = value.toObject();
        for (auto it = o.begin(); it != o.end(); ++it) {
            // A password-like key that holds an object or array is not a password itself, but may
            // contain some, so it is descended into.
            if (isSecretName(it.key()) && it.value().isString())
                out->append(it.value().toString());
            else
                collectPasswords(it.value(), out);
        }
    }
}

} // namespace

// Inputs act on the controller or its world. No kind is both an input and an output (see
// isOutput).
bool isInput(const QString& kind)
{
    return kind == QLatin1String("call") || kind == QLatin1String("set") || kind == QLatin1String("world")
           || isDelivery(kind);
}

bool isDelivery(const QString& kind)
{
    return kind == QLatin1String("answer") || kind == QLatin1String("push") || kind == QLatin1String("event");
}

// Names the stream a delivery belongs to: "answer:7" or "push:7" by id, but "event:hal" by source,
// since an event is told apart by where it comes from. A missing id counts as 0.
QString deliveryKey(const QJsonObject& record)
{
    const QString kind = record.value(QStringLiteral("kind")).toString();
    if (kind == QLatin1String("event"))
        return kind + QLatin1Char(':') + record.value(QStringLiteral("source")).toString();
    return kind + QLatin1Char(':') + QString::number(record.value(QStringLiteral("id")).toInt());
}

// Asks hooksFor once for each of the six sources and installs the result, replacing the observers
// set before. An empty hooksFor installs default-constructed hooks everywhere.
void observeDeliveries(const std::function<DeliveryHooks(const QString& source)>& hooksFor)
{
    const auto of = [&hooksFor](const char* source) {
        return hooksFor ? hooksFor(QString::fromLatin1(source)) : DeliveryHooks();
    };
    DeliveryHooks h = of("net");
    VoyantaSim::Net::setDeliveryObserver(h.before, h.after);
    h = of("navi");
    VoyantaSim::Navi::setDeliveryObserver(h.before, h.after);
    h = of("hal");
    VoyantaSim::Hal::setDeliveryObserver(h.before, h.after);
    h = of("usb");
    VoyantaSim::Media::setDeliveryObserver(h.before, h.after);
    h = of("supervisor");
    VoyantaSim::Qor::setDeliveryObserver(h.before, h.after);
    h = of("audio");
    VoyantaSim::Source::setDeliveryObserver(h.before, h.after);
}

// Outputs from a platform thread get a channel of their own, such as "signal@platform", because
// their order relative to the controller's own thread is not fixed.
QString channelOf(const QJsonObject& output)
{
    const QString kind = output.value(QStringLiteral("kind")).toString();
    if (output.value(QStringLiteral("thread")).toString() == QLatin1String("platform"))
        return kind + QStringLiteral("@platform");
    return kind;
}

// The thread field is present only for platform signals; channelOf relies on that and treats its
// absence as the controller's own thread.
QJsonObject signalRecord(const QMetaMethod& signal, bool fromPlatform)
{
    QJsonObject record{{QStringLiteral("kind"), QStringLiteral("signal")},
                       {QStringLiteral("signal"), QString::fromLatin1(signal.name())}};
    if (fromPlatform)
        record.insert(QStringLiteral("thread"), QStringLiteral("platform"));
    return record;
}

// The kinds that signalRecord and PlatformLogs::poll write. A new kind of output has to be added
// here as well.
bool isOutput(const QString& kind)
{
    return kind == QLatin1String("signal") || kind == QLatin1String("request") || kind == QLatin1String("navi")
           || kind == QLatin1String("command");
}

// Reads the properties whose names end in "id" or "index", in any case, as text. The result is one
// flat list in item and property order; null items leave no gap, so positions do not map back to
// items.
QStringList itemIdentifiers(const QObjectList& items)
{
    static const QRegularExpression identifier(QStringLiteral("(id|index)$"),
                                               QRegularExpression::CaseInsensitiveOption);
    QStringList out;
    for (const QObject* item : items) {
        if (!item)
            continue;
        const QMetaObject* mo = item->metaObject();
        // Starting at propertyOffset takes only what the item's own class declares and leaves out
        // inherited properties such as objectName.
        for (int i = mo->propertyOffset(); i < mo->propertyCount(); ++i) {
            const QMetaProperty p = mo->property(i);
            if (identifier.match(QString::fromLatin1(p.name())).hasMatch())
                out.append(p.read(item).toString());
        }
    }
    return out;
}

// Matches anywhere in the name and in any case, so "wifiPwd" and "oldPassword" both count. The
// mask's own key "secret" does not match, which is why masking a value twice changes nothing.
bool isSecretName(const QString& name)
{
    static const QRegularExpression secret(QStringLiteral("pwd|psd|pswd|passw"),
                                           QRegularExpression::CaseInsensitiveOption);
    return secret.match(name).hasMatch();
}

QJsonValue maskSecret(const QByteArray& salt, const QString& secret)
{
    return QJsonObject{{kSecret, digest(salt, secret)}};
}

// Returns a copy in which {"wifiPwd": "abc"} has become {"wifiPwd": {"secret": "<64 hex
// digits>"}}. Only the key tells a password, so a bare string, or a string inside an array, passes
// unchanged.
QJsonValue maskSecrets(const QByteArray& salt, const QJsonValue& value)
{
    if (value.isArray()) {
        QJsonArray out;
        for (const QJsonValue& v : value.toArray())
            out.append(maskSecrets(salt, v));
        return out;
    }
    if (value.isObject()) {
        QJsonObject out = value.toObject();
        for (auto it = out.begin(); it != out.end(); ++it) {
            if (isSecretName(it.key()) && it.value().isString())
                it.value() = maskSecret(salt, it.value().toString());
            else
                it.value() = maskSecrets(salt, it.value());
        }
        return out;
    }
    return value;
}

// Undoes maskSecrets. A digest cannot be turned back, so each candidate is hashed with the
// record's salt until one gives the same digest.
QJsonValue unmaskSecrets(const QByteArray& salt, const QJsonValue& value, const QStringList& candidates)
{
    if (value.isArray()) {
        QJsonArray out;
        for (const QJsonValue& v : value.toArray())
            out.append(unmaskSecrets(salt, v, candidates));
        return out;
    }
    if (!value.isObject())
        return value;
    QJsonObject object = value.toObject();
    // An object with just this one key and a string value is taken for a mask; other objects are
    // searched member by member.
    if (object.size() == 1 && object.value(kSecret).isString()) {
        const QString wanted = object.value(kSecret).toString();
        for (const QString& c : candidates) {
            if (digest(salt, c) == wanted)
                return c;
        }
        // Not a password of this world: one that cannot match any.
        return QStringLiteral("\u2400not-a-password-of-this-world");
    }
    for (auto it = object.begin(); it != object.end(); ++it)
        it.value() = unmaskSecrets(salt, it.value(), candidates);
    return object;
}

// Reads the network world as it stands at the call, so the world has to be loaded first.
QStringList worldPasswords()
{
    QStringList out;
    collectPasswords(VoyantaSim::Net::world(), &out);
    return out;
}

namespace {
// What a record carries of a used root at most.
constexpr qint64 kRootFilesLimit = 32 * 1024 * 1024;
} // namespace

// Packs the regular files under root as path and base64 data. Symbolic links and empty directories
// are left out. A failure returns an empty array, and so does an empty root, so the caller tells
// them apart by error, which is written only on failure and should be empty beforehand.
QJsonArray rootFiles(const QString& root, QString* error)
{
    const QDir dir(root);
    const QStringList passwords = worldPasswords();
    QJsonArray out;
    qint64 total = 0;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
    QStringList paths;
    while (it.hasNext())
        paths.append(dir.relativeFilePath(it.next()));
    // The iterator promises no order; sorting makes equal roots give equal arrays.
    paths.sort();
    for (const QString& path : qAsConst(paths)) {
        if (path.startsWith(QLatin1String("run/")))
            continue;
        QFile file(dir.filePath(path));
        if (!file.open(QIODevice::ReadOnly)) {
            *error = QStringLiteral("cannot read %1: %2").arg(file.fileName(), file.errorString());
            return {};
        }
        const QByteArray data = file.readAll();
        // The limit counts raw bytes, before base64 makes them a third larger. Exactly 32 MB still
        // passes.
        total += data.size();
        if (total > kRootFilesLimit) {
            *error = QStringLiteral("its files are larger than %1 MB").arg(kRootFilesLimit / (1024 * 1024));
            return {};
        }
        for (const QString& p : passwords) {
            // An empty password has to be skipped, because every file contains the empty string
            // and would be refused.
            if (!p.isEmpty() && data.contains(p.toUtf8())) {
                *error = QStringLiteral("%1 holds a password").arg(path);
                return {};
            }
        }
        out.append(QJsonObject{{QStringLiteral("path"), path},
                               {QStringLiteral("data"), QString::fromLatin1(data.toBase64())}});
    }
    return out;
}

// Writes the files of a record over those under root, creating directories as needed. Files the
// record does not name stay. It stops at the first error, and what was written before that
// remains.
bool restoreRootFiles(const QString& root, const QJsonArray& files, QString* error)
{
    const QDir dir(root);
    for (const QJsonValue& v : files) {
        // Cleaning comes before the test so that inner ".." parts show at the front: "a/../../b"
        // becomes "../b" and is refused.
        const QString path = QDir::cleanPath(v.toObject().value(QStringLiteral("path")).toString());
        if (path.isEmpty() || QDir::isAbsolutePath(path) || path == QLatin1String("..")
            || path.startsWith(QLatin1String("../"))) {
            *error = QStringLiteral("the record names a root file outside the root: \"%1\"").arg(path);
            return false;
        }
        const QString target = dir.filePath(path);
        QFile file(target);
        if (!QDir().mkpath(QFileInfo(target).path()) || !file.open(QIODevice::WriteOnly | QIODevice::Truncate)
            || file.write(QByteArray::fromBase64(v.toObject().value(QStringLiteral("data")).toString().toLatin1()))
                   < 0) {
            *error = QStringLiteral("cannot write %1: %2").arg(target, file.errorString());
            return false;
        }
    }
    return true;
}

// Converts one slot of a call's argument array, where data points to the value, not to a copy.
// Null data and types without a JSON form, such as void* and QObject*, become null.
QJsonValue argumentToJson(const QByteArray& typeName, const void* data, const QMetaObject* owner)
{
    if (!data)
        return QJsonValue::Null;
    const QByteArray type = bareType(typeName);
    // The slot holds a pointer to the text, hence the double indirection. A null pointer becomes
    // null and stays distinct from "".
    if (type == "char*") {
        const char* text = *static_cast<const char* const*>(data);
        return text ? QJsonValue(QString::fromUtf8(text)) : QJsonValue(QJsonValue::Null);
    }
    // Tested before the metatype lookup, so the enum need not be registered with QMetaType.
    if (isOwnEnum(type, owner))
        return *static_cast<const int*>(data); // the enums have an int base
    const int id = QMetaType::type(type.constData());
    if (id == QMetaType::UnknownType || id == QMetaType::VoidStar || id == QMetaType::QObjectStar)
        return QJsonValue::Null;
    const QVariant v(id, data);
    // Argument::set parses this same format; change both together.
    if (id == QMetaType::QDateTime)
        return v.toDateTime().toString(Qt::ISODateWithMs);
    return QJsonValue::fromVariant(v);
}

// Prepares storage for one argument of the given type, the reverse of argumentToJson. It fails
// only for a type that QMetaType does not know.
bool Argument::set(const QByteArray& typeName, const QJsonValue& value, const QMetaObject* owner, QString* error)
{
    const QByteArray type = bareType(typeName);
    if (type == "char*") {
        m_kind = Chars;
        m_bytes = value.toString().toUtf8();
        // m_chars points into m_bytes, so it is valid only while this object lives and is not set
        // again. Null gives a null pointer, "" a pointer to an empty string.
        m_chars = value.isNull() ? nullptr : m_bytes.data();
        return true;
    }
    if (isOwnEnum(type, owner)) {
        m_kind = Int;
        m_int = value.toInt();
        return true;
    }
    const int id = QMetaType::type(type.constData());
    if (id == QMetaType::UnknownType) {
        *error = QStringLiteral("no type %1").arg(QString::fromLatin1(type));
        return false;
    }
    m_kind = Variant;
    if (id == QMetaType::QDateTime)
        m_value = QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
    else
        m_value = value.toVariant();
    // The callee reads the raw storage as the declared type, so the variant must hold exactly that
    // type. Text that is no number, given for an int, ends as 0.
    if (!m_value.convert(id)) {
        // A null or empty value stays a default of the type.
        m_value = QVariant(id, nullptr);
    }
    return true;
}

// Gives the address to put into an argument array. For text that is the address of the pointer,
// not the text, matching what argumentToJson dereferences.
void* Argument::data()
{
    switch (m_kind) {
    case Chars: return &m_chars;
    case Int: return &m_int;
    case Variant: break;
    }
    return m_value.data();
}

// Reduces an output to text that is the same in two runs when the output is. The sequence number
// and time go, and the root directory and time stamps become placeholders. Object keys come out
// sorted, so insertion order does not matter.
QString comparable(const QJsonObject& output, const QString& root)
{
    QJsonObject o = output;
    o.remove(QStringLiteral("n"));
    o.remove(QStringLiteral("t"));
    // Message keys, dates and file names carry the moment they were made in;
    // a key's "#n" says how many keys that second had before it.
    static const QRegularExpression stamp(QStringLiteral("(?<![0-9])(19|20)[0-9]{12}[0-9]*(#[0-9]+)?"));
    QString text = QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
    // The root goes first: a stamp inside its path would otherwise be replaced and the root no
    // longer found.
    if (!root.isEmpty())
        text.replace(root, QStringLiteral("<root>"));
    // A stamp is a whole run of at least 14 digits starting with 19 or 20: "msg20240131093015#2"
    // becomes "msg<time>", while "5520240131093015" stays, as the run may not be entered midway.
    text.replace(stamp, QStringLiteral("<time>"));
    return text;
}

// One readable line for a record. An unknown kind is returned as it is.
QString describe(const QJsonObject& r)
{
    const QString kind = r.value(QStringLiteral("kind")).toString();
    // Strings appear without quotes. Other values are wrapped in an array, because QJsonDocument
    // takes only an array or object, and the brackets are cut off again: 5 becomes "[5]", then
    // "5".
    const auto list = [](const QJsonValue& v) {
        QStringList parts;
        for (const QJsonValue& a : v.toArray())
            parts.append(
                a.isString()
                    ? a.toString()
                    : QString::fromUtf8(QJsonDocument(QJsonArray{a}).toJson(QJsonDocument::Compact)).mid(1).chopped(1));
        return parts.join(QStringLiteral(", "));
    };
    if (kind == QLatin1String("signal"))
        return QStringLiteral("signal ") + r.value(QStringLiteral("signal")).toString();
    if (kind == QLatin1String("request"))
        return QStringLiteral("request %1(%2)")
            .arg(r.value(QStringLiteral("call")).toString(), list(r.value(QStringLiteral("args"))));
    if (kind == QLatin1String("navi"))
        return QStringLiteral("status %1 to navigation").arg(r.value(QStringLiteral("status")).toInt());
    if (kind == QLatin1String("command"))
        return QStringLiteral("command \"%1\"").arg(r.value(QStringLiteral("command")).toString());
    if (kind == QLatin1String("call")) {
        QString method = r.value(QStringLiteral("method")).toString();
        // Keeps the name of a recorded signature: "play(int)" becomes "play".
        method.truncate(method.indexOf(QLatin1Char('(')));
        return QStringLiteral("call voyantaCtrl.%1(%2)").arg(method, list(r.value(QStringLiteral("args"))));
    }
    if (kind == QLatin1String("set"))
        return QStringLiteral("voyantaCtrl.%1 = %2")
            .arg(r.value(QStringLiteral("property")).toString(), list(QJsonArray{r.value(QStringLiteral("value"))}));
    if (kind == QLatin1String("world")) {
        // The host's own file makers are named "gui.<name>".
        const QString control = r.value(QStringLiteral("control")).toString();
        const QString owner = control.startsWith(QLatin1String("gui.")) ? QString() : QStringLiteral("world.");
        // Passing all strings to one arg() call fills the places in a single pass, so a "%1"
        // inside an argument stays as text.
        return QStringLiteral("%1%2(%3)").arg(owner, control, list(r.value(QStringLiteral("args"))));
    }
    if (kind == QLatin1String("answer"))
        return QStringLiteral("answer %1 of the account client").arg(r.value(QStringLiteral("id")).toInt());
    if (kind == QLatin1String("push"))
        return QStringLiteral("push %1 of the account client").arg(r.value(QStringLiteral("id")).toInt());
    if (kind == QLatin1String("event"))
        return QStringLiteral("%1 event (%2)")
            .arg(r.value(QStringLiteral("source")).toString(), list(r.value(QStringLiteral("args"))));
    return kind;
}

namespace {
// Lengths of the three platform logs when the session started; entries before them are not
// reported.
struct LogStart {
    int requests = 0;
    int navi = 0;
    int commands = 0;
};
// Shared by all PlatformLogs objects. Without a mark it stays at zero, and a first poll reports
// the logs from their beginning.
LogStart s_sessionStart;
} // namespace

PlatformLogs::PlatformLogs(Sink sink) : m_sink(std::move(sink)) {}

void PlatformLogs::markSessionStart()
{
    s_sessionStart = {int(VoyantaSim::Net::requests().size()), int(VoyantaSim::Navi::sentStatuses().size()),
                      int(VoyantaSim::NetTools::commands().size())};
}

// Passes each entry added since the last poll to the sink, before returning. Requests come first,
// then navigation statuses, then commands, whatever their real order among each other.
void PlatformLogs::poll()
{
    // The marks are read at the first poll, not in the constructor, so an object may be built
    // before markSessionStart. With 3 requests at the mark and 5 now, entries 3 and 4 are sent. A
    // later mark does not move this object.
    if (!m_started) {
        m_started = true;
        m_requests = s_sessionStart.requests;
        m_navi = s_sessionStart.navi;
        m_commands = s_sessionStart.commands;
    }
    const QVariantList requests = VoyantaSim::Net::requests();
    // Only a list shorter than the position reveals a clearing, so poll has to run before a
    // cleared log grows back to its old length.
    if (requests.size() < m_requests)
        m_requests = 0; // cleared by a world control
    for (; m_requests < requests.size(); ++m_requests) {
        const QVariantMap r = requests.at(m_requests).toMap();
        m_sink(QJsonObject{{QStringLiteral("kind"), QStringLiteral("request")},
                           {QStringLiteral("call"), r.value(QStringLiteral("call")).toString()},
                           {QStringLiteral("args"),
                            QJsonArray::fromStringList(r.value(QStringLiteral("args")).toStringList())}});
    }
    const QList<int> statuses = VoyantaSim::Navi::sentStatuses();
    if (statuses.size() < m_navi)
        m_navi = 0;
    for (; m_navi < statuses.size(); ++m_navi)
        m_sink(QJsonObject{{QStringLiteral("kind"), QStringLiteral("navi")},
                           {QStringLiteral("status"), statuses.at(m_navi)}});
    const QStringList commands = VoyantaSim::NetTools::commands();
    if (commands.size() < m_commands)
        m_commands = 0;
    for (; m_commands < commands.size(); ++m_commands)
        m_sink(QJsonObject{{QStringLiteral("kind"), QStringLiteral("command")},
                           {QStringLiteral("command"), commands.at(m_commands)}});
}

} // namespace SessionLog
