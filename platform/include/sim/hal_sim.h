// Control of the hardware-event service stand-in (core-hal). Tests and
// voyanta-sim only; the plug-in never includes this header.
#pragma once

#include <QtGlobal>
#include <functional>
#include <qnamespace.h>

namespace VoyantaSim {
namespace Hal {

// Device kinds under which the head unit's platform reports the TBox.
enum { TBoxKind = 5, TBoxKindAlt = 6 };

// Queue a "device added" (event 0) or "device removed" (event 1) event of the
// given kind. The registered monitor gets it later, on the service's thread.
void tboxAttach(int kind = TBoxKind);
void tboxDetach(int kind = TBoxKind);
// Any event word, for records the platform may send beyond 0 and 1.
void deviceEvent(int event, int kind);

// True once a client attached and registered a monitor callback.
bool isMonitoring();
// Events handed to the monitor so far, and events dropped because nobody was
// monitoring. Poll these (QTRY_COMPARE) to know an event has been delivered.
quint64 deliveredEvents();
quint64 droppedEvents();
// The thread that delivers the events (valid while attached).
Qt::HANDLE serviceThread();

// Called on the service's thread right before the monitor gets an event and
// right after it returned. Pass empty functions to remove them.
using DeliveryHook = std::function<void(int event, int kind)>;
void setDeliveryObserver(DeliveryHook before, DeliveryHook after);

} // namespace Hal
} // namespace VoyantaSim
