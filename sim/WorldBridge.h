// The simulated platform as scripts (and the window's control panel) see it:
// the `world` object.
//
// Its controls are grouped by area, one QObject per area, each in a file of
// its own under sim/bridge/ (picked up by the build by glob):
//
//     // sim/bridge/WorldHal.cpp
//     class WorldHal : public QObject {
//         Q_OBJECT
//     public:
//         using QObject::QObject;
//         Q_INVOKABLE void tboxAttach(bool attached) { ... VoyantaSim::Hal ... }
//     };
//     VOYANTA_WORLD_AREA("hal", WorldHal)
//     #include "WorldHal.moc"
//
// Every public Q_INVOKABLE method (or public slot) that the area class itself
// declares becomes `world.<name>(...)`; overloads and default arguments work
// as for any QObject method called from QML. Names must be unique across the
// areas. `world.area("hal")` returns the area object itself, for its signals
// and properties.
//
// Controls that only read the world are named in the class's
// Q_CLASSINFO("voyanta.queries", "name name ..."); a recording leaves them out.
//
// Area methods run on the HMI thread. They call the stand-ins' control headers
// and must not wait for a platform thread: a platform thread may be blocked
// delivering a callback to this thread at that moment.
#pragma once

#include <QDebug> // areas report refused controls with qWarning()
#include <QJSValue>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>

class QJSEngine;

class WorldBridge : public QObject
{
    Q_OBJECT
public:
    using Factory = QObject* (*)(QObject* parent);

    // Sees every control a script or the screens use that is not a query
    // (a session recording).
    class CallObserver
    {
    public:
        virtual ~CallObserver() = default;
        virtual void worldCalling(const QString& control, const QVariantList& args) = 0;
        virtual void worldCalled() = 0;
    };

    // Used by VOYANTA_WORLD_AREA at static-initialisation time.
    struct Registrar {
        Registrar(const char* area, Factory factory);
    };

    // Creates one object of every registered area, ordered by area name.
    explicit WorldBridge(QObject* parent = nullptr);

    QStringList areaNames() const;
    QObject* area(const QString& name) const;

    // The controller the host loaded, for controls that report to it as the
    // head unit's host does (null until set).
    void setController(QObject* controller) { m_controller = controller; }
    QObject* controller() const { return m_controller; }

    // The script's `world`: an object whose methods forward to the areas.
    // With an observer set, the objects made from then on report to it.
    QJSValue scriptObject(QJSEngine* engine);
    void setCallObserver(CallObserver* observer) { m_observer = observer; }

    // For the forwarders of an observed `world`.
    Q_INVOKABLE void calling(const QString& control, const QVariantList& args);
    Q_INVOKABLE void called();

private:
    struct Area {
        QString name;
        QObject* object;
    };
    QList<Area> m_areas;
    CallObserver* m_observer = nullptr;
    QObject* m_controller = nullptr;
};

#define VOYANTA_WORLD_AREA_CAT2(a, b) a##b
#define VOYANTA_WORLD_AREA_CAT(a, b) VOYANTA_WORLD_AREA_CAT2(a, b)
#define VOYANTA_WORLD_AREA(name, Class) \
    static const WorldBridge::Registrar VOYANTA_WORLD_AREA_CAT(voyantaWorldArea_, \
                                                               __LINE__)(name, [](QObject* parent) -> QObject* { \
        return new Class(parent); \
    });
