/*
 * Builds the `world` object of a script engine from areas that register themselves. Static
 * Registrar objects put a factory per area into a shared map before main() runs; the constructor
 * then creates one object from each, and scriptObject() reads their meta-objects to make one
 * JavaScript forwarder per control. With an observer set, the forwarders of controls that are not
 * queries come back through calling() and called() around the real call.
 */
#include "WorldBridge.h"

#include <QJSEngine>
#include <QMap>
#include <QMetaMethod>
#include <QQmlEngine>
#include <QSet>

namespace {

// A function-local static, because Registrars in other source files run during static
// initialisation in no fixed order; the map is built at its first use. QMap keeps its keys sorted,
// which gives the areas their order.
QMap<QString, WorldBridge::Factory>& registry()
{
    static QMap<QString, WorldBridge::Factory> areas;
    return areas;
}

// Method names that an area adds to `world`: public invokables and slots
// that its own class (not QObject) declares.
QStringList controlNames(const QObject* object)
{
    QStringList names;
    const QMetaObject* mo = object->metaObject();
    for (int i = QObject::staticMetaObject.methodCount(); i < mo->methodCount(); ++i) {
        const QMetaMethod m = mo->method(i);
        if (m.access() != QMetaMethod::Public)
            continue;
        // Signals are public in the meta-object too, so the access check alone would let them
        // through.
        if (m.methodType() != QMetaMethod::Method && m.methodType() != QMetaMethod::Slot)
            continue;
        const QString name = QString::fromLatin1(m.name());
        // Each overload and each default argument has its own meta-method: chatStoreMessage, with
        // two defaults, appears three times but is listed once.
        if (!names.contains(name))
            names.append(name);
    }
    return names;
}

// A class without this entry has no queries, so all its controls are reported to an observer.
QStringList queryNames(const QObject* object)
{
    const QMetaObject* mo = object->metaObject();
    const int at = mo->indexOfClassInfo("voyanta.queries");
    if (at < 0)
        return {};
    return QString::fromLatin1(mo->classInfo(at).value()).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

} // namespace

WorldBridge::Registrar::Registrar(const char* area, Factory factory)
{
    const QString name = QString::fromLatin1(area);
    if (registry().contains(name))
        qWarning("voyanta-sim: world area \"%s\" registered twice; the first one is kept", area);
    else
        registry().insert(name, factory);
}

WorldBridge::WorldBridge(QObject* parent) : QObject(parent)
{
    for (auto it = registry().constBegin(); it != registry().constEnd(); ++it) {
        // The bridge is passed as the parent, so that areas made by VOYANTA_WORLD_AREA are deleted
        // with it.
        QObject* object = it.value()(this);
        object->setObjectName(it.key());
        m_areas.append({it.key(), object});
    }
}

QStringList WorldBridge::areaNames() const
{
    QStringList names;
    for (const Area& a : m_areas)
        names.append(a.name);
    return names;
}

QObject* WorldBridge::area(const QString& name) const
{
    for (const Area& a : m_areas) {
        if (a.name == name)
            return a.object;
    }
    return nullptr;
}

QJSValue WorldBridge::scriptObject(QJSEngine* engine)
{
    // A JS forwarder per method keeps `this` bound to the area object however
    // the script calls it (world.push(...), or a stored reference).
    QJSValue bind = engine->evaluate(QStringLiteral(
        "(function (area, name) { return function () { return area[name].apply(area, arguments); }; })"));
    // An observed control reports itself around the call.
    QJSValue observedBind;
    QJSValue bridge;
    if (m_observer) {
        // slice() turns `arguments` into a real array that converts to a QVariantList. The finally
        // block pairs every calling() with a called(), even when the control throws.
        observedBind = engine->evaluate(
            QStringLiteral("(function (bridge, area, name) { return function () {"
                           "  bridge.calling(name, Array.prototype.slice.call(arguments));"
                           "  try { return area[name].apply(area, arguments); } finally { bridge.called(); } }; })"));
        // newQObject() would otherwise hand a bridge without a parent to the garbage collector,
        // which could delete it.
        QQmlEngine::setObjectOwnership(this, QQmlEngine::CppOwnership);
        bridge = engine->newQObject(this);
    }
    QJSValue world = engine->newObject();
    // Reserved for the two properties set further down, which would overwrite a control of the
    // same name.
    QSet<QString> taken{QStringLiteral("area"), QStringLiteral("areas")};
    for (const Area& a : qAsConst(m_areas)) {
        QQmlEngine::setObjectOwnership(a.object, QQmlEngine::CppOwnership);
        const QJSValue wrapped = engine->newQObject(a.object);
        const QStringList queries = queryNames(a.object);
        for (const QString& name : controlNames(a.object)) {
            // The first area in name order keeps a shared name: "chat" wins over "clock".
            if (taken.contains(name)) {
                qWarning("voyanta-sim: world.%s of area \"%s\" is already taken; left out", qPrintable(name),
                         qPrintable(a.name));
                continue;
            }
            taken.insert(name);
            // With an observer, moveClock(5) is reported, while the query clockOffset() gets the
            // plain forwarder.
            world.setProperty(name, m_observer && !queries.contains(name) ? observedBind.call({bridge, wrapped, name})
                                                                          : bind.call({wrapped, name}));
        }
    }
    QJSValue areas = engine->newArray(m_areas.size());
    for (int i = 0; i < m_areas.size(); ++i)
        areas.setProperty(quint32(i), m_areas.at(i).name);
    // `|| null` gives scripts null for an unknown area, as area() does in C++.
    world.setProperty(QStringLiteral("areas"), areas);
    // world.area(name): the area object itself (signals, properties).
    QJSValue lookup = engine->evaluate(
        QStringLiteral("(function (byName) { return function (name) { return byName[name] || null; }; })"));
    QJSValue byName = engine->newObject();
    for (const Area& a : qAsConst(m_areas))
        byName.setProperty(a.name, engine->newQObject(a.object));
    world.setProperty(QStringLiteral("area"), lookup.call({byName}));
    return world;
}

void WorldBridge::calling(const QString& control, const QVariantList& args)
{
    // Forwarders outlive a change of observer, so it may have been cleared since they were made.
    if (m_observer)
        m_observer->worldCalling(control, args);
}

void WorldBridge::called()
{
    if (m_observer)
        m_observer->worldCalled();
}
