// What --record writes and --replay reads: one JSON object per line.
//
//   {"kind":"session", "version":1, "world":..., "worldSha256":..., "salt":..., ...}   first line
//   inputs:  {"n", "t", "kind":"call",   "method":"sig(types)", "args":[...] [, "in":n]}
//            {"n", "t", "kind":"set",    "property":name, "value":v [, "in":n]}
//            {"n", "t", "kind":"world",  "control":name, "args":[...] [, "in":n]}
//            {"n", "t", "kind":"answer", "id":callbackId}   the account client answers
//            {"n", "t", "kind":"push",   "id":pushId}       the account client pushes
//   notes:   {"n", "t", "kind":"returned", "of":n, "ids":[...]}   identifiers in the list a call of line n returned
//   outputs: {"n", "t", "kind":"signal",  "signal":name}
//            {"n", "t", "kind":"request", "call":name, "args":[...]}   to the account client
//            {"n", "t", "kind":"navi",    "status":code}               to navigation
//            {"n", "t", "kind":"command", "command":text}              network tools
//
// "n" counts the lines, "t" is milliseconds since the controller was loaded.
// "in": the input was made while the signal of line n was delivered (a QML
// handler or binding reacting to it); a replay makes it at that signal.
// Passwords never appear: an argument or world field that carries one holds
// {"secret": HMAC-SHA256 of it under the session's salt}.
#pragma once

#include <QByteArray>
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
class PlatformLogs
{
public:
    using Sink = std::function<void(const QJsonObject& output)>;
    explicit PlatformLogs(Sink sink);
    void poll();

private:
    Sink m_sink;
    int m_requests = 0;
    int m_navi = 0;
    int m_commands = 0;
};

} // namespace SessionLog
