// A stand-in for the controller in the QML context that looks exactly like it
// (same class name, properties, invokables, signals, enums, in the same
// order) and forwards everything to it, so that the host can see each call
// the screens or a script make and each signal the controller emits, without
// the plug-in knowing.
//
// It carries a copy of each meta-object level of the controller's class
// between QObject and the class itself, pointing at the plug-in's own tables
// but with the proxy's call function. QObject's own members (objectName,
// destroyed, deleteLater) stay the proxy's.
#pragma once

#include <QMetaMethod>
#include <QMetaProperty>
#include <QObject>
#include <QPointer>

#include <vector>

class ControllerProxy : public QObject
{
public:
    class Observer
    {
    public:
        virtual ~Observer() = default;
        // Before a method or slot of the controller runs; argv[1..] are its arguments.
        virtual void calling(const QMetaMethod& method, void** argv) = 0;
        // After it returned; argv[0] points to its result (null for void).
        virtual void called(const QMetaMethod& method, void** argv) = 0;
        // Before a property is written; value points to the new value.
        virtual void writing(const QMetaProperty& property, void* value) = 0;
        // Around the relay of a controller signal to the proxy's receivers;
        // `fromPlatform`: emitted on a platform thread (the supervisor's, the
        // hardware events'), so it came queued, in an order of its own.
        virtual void emitting(const QMetaMethod& signal, bool fromPlatform) = 0;
        virtual void emitted() = 0;
    };

    // The proxy lives in the controller's thread; signals the controller emits
    // elsewhere reach it queued.
    explicit ControllerProxy(QObject* target, QObject* parent = nullptr);
    ~ControllerProxy() override;

    QObject* target() const { return m_target; }
    void setObserver(Observer* observer) { m_observer = observer; }

    const QMetaObject* metaObject() const override;
    void* qt_metacast(const char* name) override;
    int qt_metacall(QMetaObject::Call call, int id, void** argv) override;

private:
    struct Level {
        QMetaObject copy;
        const QMetaObject* original;
    };
    template <int N>
    static void levelCall(QObject* object, QMetaObject::Call call, int id, void** argv);
    void dispatch(int level, QMetaObject::Call call, int id, void** argv);
    int levelOfMethod(int absolute) const;
    int levelOfProperty(int absolute) const;

    // Sees each emission first, on the emitting thread: counts those of the
    // proxy's own thread, which reach the proxy directly.
    class Tap : public QObject
    {
    public:
        explicit Tap(ControllerProxy* proxy) : m_proxy(proxy) {}
        int qt_metacall(QMetaObject::Call call, int id, void** argv) override;

    private:
        ControllerProxy* m_proxy;
    };

    QPointer<QObject> m_target;
    Observer* m_observer = nullptr;
    Tap m_tap{this};
    std::vector<int> m_directEmissions; // by signal index, not yet relayed
    // Front: the controller's own class; back: the level just above QObject.
    std::vector<Level> m_levels;
};
