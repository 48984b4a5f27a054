// world.* controls of the account client and the service it talks to.
#include "WorldBridge.h"

#include <sim/app_net_sim.h>

#include <QJSValue>
#include <QJsonDocument>
#include <QObject>
#include <QVariantList>

class WorldNet : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("voyanta.queries",
                "isOffline requests pendingCount latencyMs signedInAccount signedInCar worldState heldCount "
                "lastAnswerMs")
public:
    using QObject::QObject;

    // A push with identifier `id`. `slots` is the array of slot texts of a
    // chat push, or for 12 (send-to-car notice) the notice text, given as a
    // string or as a one-element array.
    Q_INVOKABLE void push(int id, const QJSValue& slotTexts)
    {
        QStringList texts;
        if (slotTexts.isArray()) {
            const int n = slotTexts.property(QStringLiteral("length")).toInt();
            for (int i = 0; i < n; ++i)
                texts.append(slotTexts.property(quint32(i)).toString());
        } else if (!slotTexts.isUndefined() && !slotTexts.isNull()) {
            texts.append(slotTexts.toString());
        }
        VoyantaSim::Net::push(id, texts);
    }
    Q_INVOKABLE void push(int id) { VoyantaSim::Net::push(id, {}); }

    // Every answer comes with response code 1 while offline.
    Q_INVOKABLE void setOffline(bool offline) { VoyantaSim::Net::setOffline(offline); }
    Q_INVOKABLE bool isOffline() { return VoyantaSim::Net::isOffline(); }

    // The next answer with this callback id gets `responseCode` (and `text`
    // as its result text; without one, what the client carries on failure).
    Q_INVOKABLE void failNext(int callbackId, int responseCode) { VoyantaSim::Net::failNext(callbackId, responseCode); }
    Q_INVOKABLE void failNext(int callbackId, int responseCode, const QString& text)
    {
        // An empty text is a text; only a missing one means the default.
        VoyantaSim::Net::failNext(callbackId, responseCode, text.isNull() ? QStringLiteral("") : text);
    }

    // The next answer with this callback id stays unanswered until
    // releaseHeld(callbackId) (a service that accepted a request and went
    // quiet); releaseHeld returns how many answers it let go.
    Q_INVOKABLE void holdNext(int callbackId) { VoyantaSim::Net::holdNext(callbackId); }
    Q_INVOKABLE int releaseHeld(int callbackId) { return VoyantaSim::Net::releaseHeld(callbackId); }
    // The held answers of this id never come; returns how many.
    Q_INVOKABLE int dropHeld(int callbackId) { return VoyantaSim::Net::dropHeld(callbackId); }
    Q_INVOKABLE int heldCount() { return VoyantaSim::Net::heldCount(); }
    // Milliseconds from the last request answered under `callbackId` to the
    // end of its answer's handling; -1 before the first.
    Q_INVOKABLE double lastAnswerMs(int callbackId) { return VoyantaSim::Net::lastAnswerMs(callbackId); }

    // The account's phone uploads these contacts (an array of objects, or
    // its JSON text); an empty result means they replaced the account's
    // contacts at the service, otherwise it says why not.
    Q_INVOKABLE QString setContacts(const QString& account, const QJSValue& contacts)
    {
        const QByteArray json = contacts.isString()
                                    ? contacts.toString().toUtf8()
                                    : QJsonDocument::fromVariant(contacts.toVariant()).toJson(QJsonDocument::Compact);
        QString error;
        return VoyantaSim::Net::setContacts(account, json, &error) ? QString() : error;
    }

    // [{call, args}], oldest first; passwords masked.
    Q_INVOKABLE QVariantList requests() { return VoyantaSim::Net::requests(); }
    Q_INVOKABLE void clearRequests() { VoyantaSim::Net::clearRequests(); }
    // Requests and pushes whose callback has not returned yet.
    Q_INVOKABLE int pendingCount() { return VoyantaSim::Net::pendingCount(); }

    Q_INVOKABLE void setLatencyMs(int ms) { VoyantaSim::Net::setLatencyMs(ms); }
    Q_INVOKABLE int latencyMs() { return VoyantaSim::Net::latencyMs(); }
    Q_INVOKABLE QString signedInAccount() { return VoyantaSim::Net::signedInAccount(); }
    Q_INVOKABLE QString signedInCar() { return VoyantaSim::Net::signedInCar(); }
    Q_INVOKABLE bool signIn(const QString& account) { return VoyantaSim::Net::signIn(account); }

    // The world as it stands now, and replacing it (object or JSON text).
    Q_INVOKABLE QVariantMap worldState() { return VoyantaSim::Net::world().toVariantMap(); }
    Q_INVOKABLE QString loadWorld(const QJSValue& world)
    {
        QByteArray json;
        if (world.isString())
            json = world.toString().toUtf8();
        else
            json = QJsonDocument::fromVariant(world.toVariant()).toJson(QJsonDocument::Compact);
        QString error;
        // An empty result means the world was loaded; otherwise, why not.
        return VoyantaSim::Net::loadWorld(json, &error) ? QString() : error;
    }
};

VOYANTA_WORLD_AREA("net", WorldNet)

#include "WorldNet.moc"
