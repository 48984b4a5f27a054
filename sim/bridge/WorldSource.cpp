// world.* controls of the audio-source manager: interruption requests and
// the answers the plug-in gave.
#include "WorldBridge.h"

#include <sim/source_sim.h>

#include <QObject>
#include <QVariantList>
#include <QVariantMap>

class WorldSource : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("voyanta.queries", "sourceAnswers sourceRequestsHandled sourceRegistered")
public:
    using QObject::QObject;

    // An interruption request of `source` with `action`; the plug-in gets it
    // on the manager's thread.
    Q_INVOKABLE void sourceInterrupt(int source, int action) { VoyantaSim::Source::sourceInterrupt(source, action); }
    // Every answer so far, oldest first: [{source, answer, reserved}, ...].
    Q_INVOKABLE QVariantList sourceAnswers()
    {
        QVariantList out;
        const auto answers = VoyantaSim::Source::sourceAnswers();
        for (const auto& a : answers)
            out.append(QVariantMap{{QStringLiteral("source"), a.source},
                                   {QStringLiteral("answer"), a.answer},
                                   {QStringLiteral("reserved"), a.reserved}});
        return out;
    }
    Q_INVOKABLE void clearSourceAnswers() { VoyantaSim::Source::clearAnswers(); }
    // Requests the plug-in's callback has returned from (poll it: once it
    // moves, the answer, if any, is in sourceAnswers()).
    Q_INVOKABLE double sourceRequestsHandled() { return double(VoyantaSim::Source::deliveredRequests()); }
    // True once the plug-in attached and registered for interruptions.
    Q_INVOKABLE bool sourceRegistered() { return VoyantaSim::Source::isRegistered(); }
};

VOYANTA_WORLD_AREA("source", WorldSource)

#include "WorldSource.moc"
