// Control of the navigation-interaction stand-in (libXXXAndNaviIntercation)
// for tests and voyanta-sim. Never included by the plug-in.
#pragma once

#include <QList>

#include <functional>

namespace VoyantaSim {
namespace Navi {

// Telematics status codes sent with XXX_SEND_MSG_TO_NAVI (type 29), in order.
QList<int> sentStatuses();
// Forgets sent statuses and registrations (injected failures stay).
void clear();
// Message types registered with XXX_RegisterInteractionMsg, in order.
QList<int> registeredTypes();
// How many times registering `type` was asked for, failed attempts included.
int registrationAttempts(int type);
// While set, registering `type` fails (returns -1) and is not recorded.
void failRegistration(int type, bool fail);

// Navigation reports that the sent-to-car notice was read: the plug-in's
// hmiNaviCallBack(32, buf, size) is called from a channel thread, never the
// caller's. Only delivered when type 32 is registered; false when it is not
// or when no hmiNaviCallBack is loaded in the process.
bool sendRead();
// The same, waiting up to `timeoutMs` for the callback to return; gives its
// result, -1 when not delivered, -2 on time-out. Call it from a thread other
// than the one the plug-in delivers to (the callback blocks on that thread).
int sendReadAndWait(int timeoutMs);

// Called on the channel thread right before hmiNaviCallBack gets a message
// and right after it returned. Pass empty functions to remove them.
using DeliveryHook = std::function<void(int type, int reserved)>;
void setDeliveryObserver(DeliveryHook before, DeliveryHook after);

} // namespace Navi
} // namespace VoyantaSim
