// world.* controls of the common and diagnostics services (stored identifier).
#include "WorldBridge.h"

#include <sim/app_common_sim.h>

#include <QJSValue>
#include <QObject>

class WorldCommon : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("voyanta.queries", "storedIdentifier")
public:
    using QObject::QObject;

    // The stored unique identifier; null when nothing is stored.
    Q_INVOKABLE QJSValue storedIdentifier()
    {
        const QByteArray id = VoyantaSim::Common::storedIdentifier();
        return id.isNull() ? QJSValue(QJSValue::NullValue) : QJSValue(QString::fromUtf8(id));
    }
    Q_INVOKABLE void setStoredIdentifier(const QString& identifier)
    {
        VoyantaSim::Common::setStoredIdentifier(identifier.toUtf8());
    }
    Q_INVOKABLE void clearStoredIdentifier() { VoyantaSim::Common::clearStoredIdentifier(); }
};

VOYANTA_WORLD_AREA("common", WorldCommon)

#include "WorldCommon.moc"
