// What --record writes and --replay reads: one JSON object per line.
//
//   {"kind":"session", "version":1, "world":..., "worldSha256":..., "salt":..., ...}   first line
//   inputs:  {"n", "t", "kind":"call",   "method":"sig(types)", "args":[...] [, "in":n]}
//            {"n", "t", "kind":"set",    "property":name, "value":v [, "in":n]}
//            {"n", "t", "kind":"world",  "control":name, "args":[...] [, "in":n]}
//            {"n", "t", "kind":"answer", "id":callbackId}   the account client answers
//            {"n", "t", "kind":"push",   "id":pushId}       the account client pushes
//            {"n", "t", "kind":"event",  "source":name, "args":[a, b]}
//                 another platform thread delivers: "hal" (device events: event, kind),
//                 "usb" (0 attached, 1 detached), "supervisor" (a start's result),
//                 "navi" (message type), "audio" (source, action)
//   notes:   {"n", "t", "kind":"returned", "of":n, "ids":[...]}   identifiers in the list a call of line n returned
//   outputs: {"n", "t", "kind":"signal",  "signal":name}
//            {"n", "t", "kind":"request", "call":name, "args":[...]}   to the account client
//            {"n", "t", "kind":"navi",    "status":code}               to navigation
//            {"n", "t", "kind":"command", "command":text}              network tools
//
// "n" counts the lines, "t" is milliseconds since the controller was loaded.
// Every input stands where the HMI thread handled it: an answer, a push or a
// navigation message when the HMI thread takes it up, the deliveries that the
// plug-in handles on the platform's thread while the HMI thread waits for them.
// "in": the input was made while the signal of line n was delivered (a QML
// handler or binding reacting to it); a replay makes it at that signal.
// Passwords never appear: an argument or world field that carries one holds
// {"secret": HMAC-SHA256 of it under the session's salt}.
#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMetaMethod>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

class QMetaObject;

namespace SessionLog {

// 2: signals emitted on a platform thread carry "thread": "platform". A
// record of version 1 replays with every signal in one order, as then.
constexpr int kVersion = 2;
constexpr int kOldestVersion = 1;

bool isInput(const QString& kind);
// An input that a platform thread delivers (answer, push, event).
bool isDelivery(const QString& kind);
// What a delivery is counted by: its kind and id (answers, pushes) or source.
QString deliveryKey(const QJsonObject& record);

// The hooks of every stand-in that delivers from a thread of its own, set at
// once: `hooksFor` gives them for each source ("net": the account client,
// whose hooks get its delivery kind and id; "navi", "hal", "usb",
// "supervisor", "audio"). An empty `hooksFor` removes them all.
struct DeliveryHooks {
    std::function<void(int, int)> before;
    std::function<void(int, int)> after;
};
void observeDeliveries(const std::function<DeliveryHooks(const QString& source)>& hooksFor);
// Outputs are compared per channel (channelOf below).
bool isOutput(const QString& kind);

// The identifiers that the items of a returned list carry (properties named
// ...id or ...index: a USB item's id, a message key), item by item.
QStringList itemIdentifiers(const QObjectList& items);

// A parameter or JSON key that carries a password ("pwd", "psd", "pswd", "password").
bool isSecretName(const QString& name);
QJsonValue maskSecret(const QByteArray& salt, const QString& secret);
// JSON with every password field masked.
QJsonValue maskSecrets(const QByteArray& salt, const QJsonValue& value);
// The reverse, given the passwords the world knows now: a masked value becomes
// the candidate with the same digest, or a text that is none of them.
QJsonValue unmaskSecrets(const QByteArray& salt, const QJsonValue& value, const QStringList& candidates);
// Every password the account client's world holds (accounts and car accounts).
QStringList worldPasswords();

// The files that earlier runs left under a root (its runtime folder run/
// aside), for a record made on it to carry: [{"path": relative, "data": base64}].
// Empty with `error` set when they are too large or one holds a password.
QJsonArray rootFiles(const QString& root, QString* error);
// Puts them back under a fresh root; false (with the reason) for a path that
// leaves the root or a file that cannot be written.
bool restoreRootFiles(const QString& root, const QJsonArray& files, QString* error);

// An argument of a controller method as JSON; `owner` resolves the class's
// own enum types. Null for what JSON cannot hold.
QJsonValue argumentToJson(const QByteArray& typeName, const void* data, const QMetaObject* owner);

// Storage for one argument rebuilt from JSON for a metacall.
class Argument
{
public:
    bool set(const QByteArray& typeName, const QJsonValue& value, const QMetaObject* owner, QString* error);
    void* data();

private:
    QVariant m_value;
    QByteArray m_bytes;
    char* m_chars = nullptr;
    int m_int = 0;
    enum { Variant, Chars, Int } m_kind = Variant;
};

// The text by which a recorded and a replayed output are compared: its
// fields without "n" and "t", the session's root folder as <root>, and a
// run of digits that starts with a local time stamp ("yyyyMMddhhmmss...",
// as in message keys and file names) as <time>.
QString comparable(const QJsonObject& output, const QString& root);
// The order an output is compared in: its kind ("signal", "request", ...),
// and of the signals those emitted on a platform thread ("thread":
// "platform") apart, as they come whenever that thread gets there.
QString channelOf(const QJsonObject& output);
// A controller signal as an output record.
QJsonObject signalRecord(const QMetaMethod& signal, bool fromPlatform);
// One line for a report ("signal isAlreadyLoginChanged", "request app_net_login_manual_request(a, ******, V)").
QString describe(const QJsonObject& record);

// What the platform stand-ins were asked, as output records, oldest first:
// new entries since the last poll of each log go to `sink`. A log that was
// cleared (shorter than before) is followed from its new end.
// A session's logs start where they stood when markSessionStart() was called
// (before the plug-in is loaded): the network tools' journal lives under the
// root and holds what earlier runs on it did.
class PlatformLogs
{
public:
    using Sink = std::function<void(const QJsonObject& output)>;
    explicit PlatformLogs(Sink sink);
    static void markSessionStart();
    void poll();

private:
    Sink m_sink;
    bool m_started = false;
    int m_requests = 0;
    int m_navi = 0;
    int m_commands = 0;
};

} // namespace SessionLog
