#include "NetWorld.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

#include <cmath>
#include <limits>

// Kept outside namespace AppNet because Q_INIT_RESOURCE cannot be used inside a namespace. The
// call makes sure the resource is registered even when this code is linked as a static library.
static void initWorldResource()
{
    Q_INIT_RESOURCE(app_net_world);
}

namespace AppNet {

namespace {

// Reads JSON values into the model, remembering the path of the first fault
// so that a broken world file says where it is broken.
class Reader
{
public:
    QString error;

    // Returns false in each case so that callers can write "return fail(...)". A later fault does
    // not replace the first message.
    bool fail(const QString& path, const QString& what)
    {
        if (error.isEmpty())
            error = path + QStringLiteral(": ") + what;
        return false;
    }

    // Accepts a number, a boolean or a number written as text: 17, " 17 " and "1.7e1" give 17, and
    // true gives 1. An absent or null key gives 0 unless it is required, in which case it is a
    // fault.
    bool int32(const QJsonObject& o, const char* key, const QString& path, qint32* out, bool required)
    {
        const QJsonValue v = o.value(QLatin1String(key));
        const QString at = path + QLatin1Char('.') + QLatin1String(key);
        if (v.isUndefined() || v.isNull()) {
            if (required)
                return fail(at, QStringLiteral("missing"));
            *out = 0;
            return true;
        }
        double d = 0;
        if (v.isDouble()) {
            d = v.toDouble();
        } else if (v.isBool()) {
            d = v.toBool() ? 1 : 0;
        } else if (v.isString()) {
            bool ok = false;
            d = v.toString().trimmed().toDouble(&ok);
            if (!ok)
                return fail(at, QStringLiteral("not a number"));
        } else {
            return fail(at, QStringLiteral("not a number"));
        }
        // The range is checked before the cast because converting an out-of-range double to an
        // integer is undefined in C++. 1.5 fails the floor comparison, and 2147483648 is one past
        // the upper limit.
        if (!std::isfinite(d) || d != std::floor(d) || d < std::numeric_limits<qint32>::min()
            || d > std::numeric_limits<qint32>::max())
            return fail(at, QStringLiteral("not a 32-bit integer"));
        *out = static_cast<qint32>(d);
        return true;
    }

    // Stricter than int32(): a number written as text is refused. An absent or null key leaves
    // *out alone, so the caller must set the default beforehand.
    bool number(const QJsonObject& o, const char* key, const QString& path, double* out)
    {
        const QJsonValue v = o.value(QLatin1String(key));
        if (v.isUndefined() || v.isNull())
            return true; // keep the default
        if (!v.isDouble() || !std::isfinite(v.toDouble()))
            return fail(path + QLatin1Char('.') + QLatin1String(key), QStringLiteral("not a number"));
        *out = v.toDouble();
        return true;
    }

    bool text(const QJsonObject& o, const char* key, const QString& path, QString* out, bool required = false)
    {
        const QJsonValue v = o.value(QLatin1String(key));
        const QString at = path + QLatin1Char('.') + QLatin1String(key);
        if (v.isUndefined() || v.isNull()) {
            if (required)
                return fail(at, QStringLiteral("missing"));
            out->clear();
            return true;
        }
        if (!v.isString())
            return fail(at, QStringLiteral("not a text"));
        *out = v.toString();
        // A required text must also be non-empty; an optional one may be absent, null or "", which
        // give an empty string.
        if (required && out->isEmpty())
            return fail(at, QStringLiteral("empty"));
        return true;
    }

    bool array(const QJsonObject& o, const char* key, const QString& path, QJsonArray* out)
    {
        const QJsonValue v = o.value(QLatin1String(key));
        // An absent list counts as an empty one. Resetting *out matters because callers reuse one
        // QJsonArray for several keys and would otherwise read the previous list again.
        if (v.isUndefined() || v.isNull()) {
            *out = QJsonArray();
            return true;
        }
        if (!v.isArray())
            return fail(path + QLatin1Char('.') + QLatin1String(key), QStringLiteral("not an array"));
        *out = v.toArray();
        return true;
    }

    bool object(const QJsonValue& v, const QString& path, QJsonObject* out)
    {
        if (!v.isObject())
            return fail(path, QStringLiteral("not an object"));
        *out = v.toObject();
        return true;
    }

    bool contacts(const QJsonArray& list, const QString& path, QVector<Contact>* out)
    {
        for (int i = 0; i < list.size(); ++i) {
            const QString at = QStringLiteral("%1[%2]").arg(path).arg(i);
            QJsonObject co;
            Contact c;
            if (!object(list.at(i), at, &co) || !int32(co, "id", at, &c.id, true)
                || !int32(co, "uid", at, &c.uid, false) || !text(co, "name", at, &c.name)
                || !text(co, "phone", at, &c.phone) || !int32(co, "userid", at, &c.userid, false)
                || !int32(co, "isuser", at, &c.isuser, false))
                return false;
            out->append(c);
        }
        return true;
    }

    bool account(const QJsonObject& o, const QString& path, Account* a)
    {
        if (!text(o, "name", path, &a->name, true) || !text(o, "password", path, &a->password))
            return false;
        QJsonArray list;
        if (!array(o, "friends", path, &list))
            return false;
        for (int i = 0; i < list.size(); ++i) {
            const QString at = QStringLiteral("%1.friends[%2]").arg(path).arg(i);
            QJsonObject fo;
            Friend f;
            if (!object(list.at(i), at, &fo) || !int32(fo, "id", at, &f.id, true) || !text(fo, "name", at, &f.name)
                || !text(fo, "nick", at, &f.nick) || !text(fo, "icon", at, &f.icon))
                return false;
            a->friends.append(f);
        }
        if (!array(o, "groups", path, &list))
            return false;
        for (int i = 0; i < list.size(); ++i) {
            const QString at = QStringLiteral("%1.groups[%2]").arg(path).arg(i);
            QJsonObject go;
            Group g;
            if (!object(list.at(i), at, &go) || !int32(go, "id", at, &g.id, true) || !text(go, "name", at, &g.name))
                return false;
            a->groups.append(g);
        }
        if (!array(o, "contacts", path, &list) || !contacts(list, path + QStringLiteral(".contacts"), &a->contacts))
            return false;
        if (!array(o, "boundPhones", path, &list))
            return false;
        for (int i = 0; i < list.size(); ++i) {
            if (!list.at(i).isString() || list.at(i).toString().isEmpty())
                return fail(QStringLiteral("%1.boundPhones[%2]").arg(path).arg(i), QStringLiteral("not a MAC text"));
            a->boundPhones.append(list.at(i).toString());
        }
        return true;
    }
};

} // namespace

bool World::fromJson(const QByteArray& json, World* out, QString* error)
{
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &parseError);
    auto report = [error](const QString& text) {
        if (error)
            *error = text;
        return false;
    };
    if (parseError.error != QJsonParseError::NoError)
        return report(QStringLiteral("world: %1 at offset %2").arg(parseError.errorString()).arg(parseError.offset));
    if (!doc.isObject())
        return report(QStringLiteral("world: not a JSON object"));

    const QJsonObject root = doc.object();
    Reader r;
    World w;
    QJsonArray list;
    bool ok = r.array(root, "accounts", QStringLiteral("world"), &list);
    for (int i = 0; ok && i < list.size(); ++i) {
        const QString at = QStringLiteral("world.accounts[%1]").arg(i);
        QJsonObject ao;
        Account a;
        ok = r.object(list.at(i), at, &ao) && r.account(ao, at, &a);
        if (ok && w.account(a.name))
            ok = r.fail(at, QStringLiteral("account \"%1\" listed twice").arg(a.name));
        if (ok)
            w.accounts.append(a);
    }
    ok = ok && r.array(root, "carAccounts", QStringLiteral("world"), &list);
    for (int i = 0; ok && i < list.size(); ++i) {
        const QString at = QStringLiteral("world.carAccounts[%1]").arg(i);
        QJsonObject co;
        CarAccount c;
        ok = r.object(list.at(i), at, &co) && r.text(co, "name", at, &c.name, true)
             && r.text(co, "password", at, &c.password);
        if (ok)
            w.carAccounts.append(c);
    }
    ok = ok && r.text(root, "vinPasswordPrefix", QStringLiteral("world"), &w.vinPasswordPrefix)
         && r.text(root, "storedVin", QStringLiteral("world"), &w.storedVin);
    if (ok && root.contains(QLatin1String("flow"))) {
        QJsonObject fo;
        ok = r.object(root.value(QLatin1String("flow")), QStringLiteral("world.flow"), &fo)
             && r.number(fo, "usedMB", QStringLiteral("world.flow"), &w.usedMB)
             && r.number(fo, "totalMB", QStringLiteral("world.flow"), &w.totalMB);
    }
    if (ok && root.contains(QLatin1String("latencyMs"))) {
        double latency = w.latencyMs;
        ok = r.number(root, "latencyMs", QStringLiteral("world"), &latency);
        if (ok && (latency < 0 || latency > 600000))
            ok = r.fail(QStringLiteral("world.latencyMs"), QStringLiteral("out of range 0..600000"));
        if (ok)
            w.latencyMs = static_cast<int>(latency);
    }
    if (!ok)
        return report(r.error);

    w.extra = root;
    for (const char* key : {"accounts", "carAccounts", "vinPasswordPrefix", "storedVin", "flow", "latencyMs"})
        w.extra.remove(QLatin1String(key));
    *out = w;
    return true;
}

bool World::contactsFromJson(const QByteArray& json, QVector<Contact>* out, QString* error)
{
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &parseError);
    QString why;
    Reader r;
    QVector<Contact> list;
    if (parseError.error != QJsonParseError::NoError)
        why = QStringLiteral("contacts: %1 at offset %2").arg(parseError.errorString()).arg(parseError.offset);
    else if (!doc.isArray())
        why = QStringLiteral("contacts: not a JSON array");
    else if (!r.contacts(doc.array(), QStringLiteral("contacts"), &list))
        why = r.error;
    if (!why.isEmpty()) {
        if (error)
            *error = why;
        return false;
    }
    *out = list;
    return true;
}

QJsonObject World::toJson() const
{
    QJsonObject root = extra;
    QJsonArray accountList;
    for (const Account& a : accounts) {
        QJsonArray friendList, groupList, contactList;
        for (const Friend& f : a.friends)
            friendList.append(QJsonObject{{"id", f.id}, {"name", f.name}, {"nick", f.nick}, {"icon", f.icon}});
        for (const Group& g : a.groups)
            groupList.append(QJsonObject{{"id", g.id}, {"name", g.name}});
        for (const Contact& c : a.contacts)
            contactList.append(QJsonObject{{"id", c.id},
                                           {"uid", c.uid},
                                           {"name", c.name},
                                           {"phone", c.phone},
                                           {"userid", c.userid},
                                           {"isuser", c.isuser}});
        accountList.append(QJsonObject{{"name", a.name},
                                       {"password", a.password},
                                       {"friends", friendList},
                                       {"groups", groupList},
                                       {"contacts", contactList},
                                       {"boundPhones", QJsonArray::fromStringList(a.boundPhones)}});
    }
    QJsonArray carList;
    for (const CarAccount& c : carAccounts)
        carList.append(QJsonObject{{"name", c.name}, {"password", c.password}});
    root.insert(QStringLiteral("accounts"), accountList);
    root.insert(QStringLiteral("carAccounts"), carList);
    root.insert(QStringLiteral("vinPasswordPrefix"), vinPasswordPrefix);
    root.insert(QStringLiteral("storedVin"), storedVin);
    root.insert(QStringLiteral("flow"), QJsonObject{{"usedMB", usedMB}, {"totalMB", totalMB}});
    root.insert(QStringLiteral("latencyMs"), latencyMs);
    return root;
}

// The pointer leads into the accounts vector: it is good until that vector changes or the World is
// replaced. Names are compared exactly, case included.
Account* World::account(const QString& name)
{
    for (Account& a : accounts) {
        if (a.name == name)
            return &a;
    }
    return nullptr;
}

CarAccount* World::carAccount(const QString& vin)
{
    for (CarAccount& c : carAccounts) {
        if (c.name == vin)
            return &c;
    }
    return nullptr;
}

QByteArray defaultWorldJson()
{
    initWorldResource();
    QFile file(QStringLiteral(":/voyanta/worlds/default.json"));
    // If the resource cannot be opened, "{}" still parses as a World, one with no accounts and the
    // default latency.
    if (!file.open(QIODevice::ReadOnly))
        return QByteArrayLiteral("{}");
    return file.readAll();
}

// Does no checking of length or digits: " a4:c3 " becomes "A4C3", and text that is no address at
// all is converted the same way.
QString normalizedMac(const QString& mac)
{
    QString out;
    out.reserve(mac.size());
    for (const QChar c : mac) {
        if (c != QLatin1Char('-') && c != QLatin1Char(':') && !c.isSpace())
            out.append(c.toUpper());
    }
    return out;
}

} // namespace AppNet
