#include "ControllerProxy.h"

#include <QDebug>
#include <QThread>

#include <cstring>

namespace {

// Levels of meta-object the proxy can copy; the controller has two
// (CVoyantaCtrl, CAppControl).
constexpr int kMaxLevels = 6;

using StaticCall = void (*)(QObject*, QMetaObject::Call, int, void**);

bool isMethodCall(QMetaObject::Call call)
{
    return call == QMetaObject::InvokeMetaMethod || call == QMetaObject::RegisterMethodArgumentMetaType
           || call == QMetaObject::IndexOfMethod;
}

// The plug-in's call function of each level, for the calls that come
// without an object (type registration).
StaticCall s_originals[kMaxLevels] = {};

} // namespace

template <int N>
void ControllerProxy::levelCall(QObject* object, QMetaObject::Call call, int id, void** argv)
{
    auto* proxy = static_cast<ControllerProxy*>(object);
    if (!proxy) {
        // Type registration asks the class, not an object.
        if (const StaticCall original = s_originals[N])
            original(nullptr, call, id, argv);
        return;
    }
    proxy->dispatch(N, call, id, argv);
}

ControllerProxy::ControllerProxy(QObject* target, QObject* parent) : QObject(parent), m_target(target)
{
    static const StaticCall trampolines[kMaxLevels] = {&levelCall<0>, &levelCall<1>, &levelCall<2>,
                                                       &levelCall<3>, &levelCall<4>, &levelCall<5>};
    std::vector<const QMetaObject*> chain;
    for (const QMetaObject* mo = target->metaObject(); mo && mo != &QObject::staticMetaObject; mo = mo->superClass())
        chain.push_back(mo);
    if (chain.size() > size_t(kMaxLevels))
        qFatal("voyanta-sim: the controller's class has %d levels; the proxy copies %d at most", int(chain.size()),
               kMaxLevels);
    m_levels.resize(chain.size());
    for (size_t i = 0; i < chain.size(); ++i) {
        Level& level = m_levels[i];
        level.original = chain[i];
        std::memset(static_cast<void*>(&level.copy), 0, sizeof level.copy);
        level.copy.d.stringdata = chain[i]->d.stringdata;
        level.copy.d.data = chain[i]->d.data;
        level.copy.d.relatedMetaObjects = chain[i]->d.relatedMetaObjects;
        level.copy.d.static_metacall = trampolines[i];
        s_originals[i] = chain[i]->d.static_metacall;
    }
    for (size_t i = 0; i < m_levels.size(); ++i)
        m_levels[i].copy.d.superdata = i + 1 < m_levels.size() ? &m_levels[i + 1].copy : &QObject::staticMetaObject;

    // Every signal of the controller reaches the same index of the proxy, which
    // relays it to the proxy's own receivers.
    const QMetaObject* mo = target->metaObject();
    m_directEmissions.assign(size_t(mo->methodCount()), 0);
    for (int i = QObject::staticMetaObject.methodCount(); i < mo->methodCount(); ++i) {
        if (mo->method(i).methodType() == QMetaMethod::Signal) {
            QMetaObject::connect(target, i, &m_tap, i, Qt::DirectConnection);
            QMetaObject::connect(target, i, this, i, Qt::AutoConnection);
        }
    }
}

int ControllerProxy::Tap::qt_metacall(QMetaObject::Call call, int id, void** argv)
{
    if (call != QMetaObject::InvokeMetaMethod || id < QObject::staticMetaObject.methodCount())
        return QObject::qt_metacall(call, id, argv);
    // The proxy's own thread: the relay follows at once, inside this emission.
    if (QThread::currentThread() == m_proxy->thread() && size_t(id) < m_proxy->m_directEmissions.size())
        ++m_proxy->m_directEmissions[size_t(id)];
    return -1;
}

ControllerProxy::~ControllerProxy() = default;

const QMetaObject* ControllerProxy::metaObject() const
{
    return m_levels.empty() ? &QObject::staticMetaObject : &m_levels.front().copy;
}

void* ControllerProxy::qt_metacast(const char* name)
{
    // Never hand the proxy out as the controller's C++ type.
    return QObject::qt_metacast(name);
}

int ControllerProxy::levelOfMethod(int absolute) const
{
    for (size_t i = 0; i < m_levels.size(); ++i) {
        if (absolute >= m_levels[i].copy.methodOffset())
            return int(i);
    }
    return -1;
}

int ControllerProxy::levelOfProperty(int absolute) const
{
    for (size_t i = 0; i < m_levels.size(); ++i) {
        if (absolute >= m_levels[i].copy.propertyOffset())
            return int(i);
    }
    return -1;
}

int ControllerProxy::qt_metacall(QMetaObject::Call call, int id, void** argv)
{
    if (isMethodCall(call)) {
        if (id < QObject::staticMetaObject.methodCount())
            return QObject::qt_metacall(call, id, argv);
        const int level = levelOfMethod(id);
        if (level < 0 || id >= metaObject()->methodCount())
            return id - metaObject()->methodCount();
        dispatch(level, call, id - m_levels[size_t(level)].copy.methodOffset(), argv);
        return -1;
    }
    if (id < QObject::staticMetaObject.propertyCount())
        return QObject::qt_metacall(call, id, argv);
    const int level = levelOfProperty(id);
    if (level < 0 || id >= metaObject()->propertyCount())
        return id - metaObject()->propertyCount();
    switch (call) {
    case QMetaObject::ReadProperty:
    case QMetaObject::WriteProperty:
    case QMetaObject::ResetProperty:
    case QMetaObject::RegisterPropertyMetaType:
        dispatch(level, call, id - m_levels[size_t(level)].copy.propertyOffset(), argv);
        break;
    default: break; // designable, scriptable, stored, editable, user: the defaults
    }
    return -1;
}

void ControllerProxy::dispatch(int levelIndex, QMetaObject::Call call, int id, void** argv)
{
    const Level& level = m_levels[size_t(levelIndex)];
    const StaticCall original = level.original->d.static_metacall;
    if (!m_target || !original)
        return;
    if (call == QMetaObject::InvokeMetaMethod) {
        const QMetaMethod method = level.copy.method(level.copy.methodOffset() + id);
        if (method.methodType() == QMetaMethod::Signal && sender() == m_target) {
            // The controller emitted it: pass it on to whoever listens to the proxy.
            const size_t index = size_t(method.methodIndex());
            const bool direct = index < m_directEmissions.size() && m_directEmissions[index] > 0;
            if (direct)
                --m_directEmissions[index];
            if (m_observer)
                m_observer->emitting(method, !direct);
            // moc puts the signals first: the local method index is the signal's.
            QMetaObject::activate(this, &level.copy, id, argv);
            if (m_observer)
                m_observer->emitted();
            return;
        }
        // A method, or a signal that QML emits itself: the controller's own.
        if (m_observer)
            m_observer->calling(method, argv);
        original(m_target, call, id, argv);
        if (m_observer)
            m_observer->called(method, argv);
        return;
    }
    if (call == QMetaObject::WriteProperty && m_observer)
        m_observer->writing(level.copy.property(level.copy.propertyOffset() + id), argv[0]);
    original(m_target, call, id, argv);
}
