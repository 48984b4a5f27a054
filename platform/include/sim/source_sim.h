// Control of the audio-source manager stand-in (app-source). Tests and
// voyanta-sim only; the plug-in never includes this header.
#pragma once

#include <QList>
#include <QtGlobal>
#include <functional>

namespace VoyantaSim {
namespace Source {

// One answer a client gave with app_source_interrupt_action_result.
struct Answer {
    int source;
    int answer;
    int reserved;
};

// Queue an interruption request; the registered callback gets it later, on
// the manager's thread. Dropped (and counted) when no callback is registered.
void sourceInterrupt(int source, int action);
// Every answer received so far, oldest first.
QList<Answer> sourceAnswers();
void clearAnswers();

// Requests handed to the callback so far, and requests dropped for want of
// one. Poll these (QTRY_COMPARE) to know a request has been handled: the
// callback has returned when the count moves.
quint64 deliveredRequests();
quint64 droppedRequests();

// Make app_source_attach fail (handle left null), as when the manager is down.
void setAttachFails(bool fails);
// True once a client attached and registered its callback.
bool isRegistered();
// The thread that delivers the requests (valid once one was queued).
Qt::HANDLE serviceThread();

// Called on the manager's thread right before the callback gets a request and
// right after it returned. Pass empty functions to remove them.
using DeliveryHook = std::function<void(int source, int action)>;
void setDeliveryObserver(DeliveryHook before, DeliveryHook after);

} // namespace Source
} // namespace VoyantaSim
