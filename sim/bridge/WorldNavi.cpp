// world.* controls of the navigation-interaction channel.
#include "WorldBridge.h"

#include <sim/navi_sim.h>

#include <QObject>
#include <QVariantList>

namespace {

QVariantList toVariantList(const QList<int>& values)
{
    QVariantList out;
    for (int v : values)
        out.append(v);
    return out;
}

} // namespace

class WorldNavi : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("voyanta.queries", "naviSent naviRegistered naviRegistrationAttempts")
public:
    using QObject::QObject;

    // Telematics status codes sent to navigation, oldest first.
    Q_INVOKABLE QVariantList naviSent() { return toVariantList(VoyantaSim::Navi::sentStatuses()); }
    // Navigation reports the send-to-car notice read (type 32), from the
    // channel's own thread; false when type 32 is not registered.
    Q_INVOKABLE bool naviRead() { return VoyantaSim::Navi::sendRead(); }
    // Message types the plug-in registered, in order.
    Q_INVOKABLE QVariantList naviRegistered() { return toVariantList(VoyantaSim::Navi::registeredTypes()); }
    Q_INVOKABLE int naviRegistrationAttempts(int type) { return VoyantaSim::Navi::registrationAttempts(type); }
    // While set, registering `type` fails.
    Q_INVOKABLE void naviFailRegistration(int type, bool fail) { VoyantaSim::Navi::failRegistration(type, fail); }
    // Forgets sent statuses and registrations.
    Q_INVOKABLE void naviClear() { VoyantaSim::Navi::clear(); }
};

VOYANTA_WORLD_AREA("navi", WorldNavi)

#include "WorldNavi.moc"
