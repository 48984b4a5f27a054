// Control of the media index stand-in (media-hub). Tests and voyanta-sim
// only; the plug-in never includes this header.
#pragma once

#include <QString>
#include <QtGlobal>
#include <functional>

namespace VoyantaSim {
namespace Media {

// Attach a storage device whose root folder is the directory `dir` (which
// must exist). The registered devices listener hears of it later, on the
// service's thread. Returns false, with a log line, for a missing directory.
bool usbAttach(const QString& dir);
// Attach a device of another type ("phone", "mtp", ...): it has no folders.
void usbAttachDevice(const QString& type);
// Detach every attached device; their detach listeners are called on the
// service's thread. Returns the number of devices detached.
int usbDetach();

// The display name reported for the file at `filePath` instead of its file
// name, as a device's own metadata may name an entry. An empty name removes
// the override.
void usbSetEntryName(const QString& filePath, const QString& displayName);

// Devices currently attached (not yet detached).
int attachedDevices();
// Device objects still alive, detached ones a client still references
// included: 0 after a detach means every reference was released.
int liveDevices();
// Device and detach events handed to listeners so far. Poll these
// (QTRY_COMPARE) to know an event has been delivered.
quint64 deliveredEvents();
// The thread that delivers device events (valid once the core started).
Qt::HANDLE serviceThread();

// Called on the service's thread right before a listener hears of a device
// (Attached) or of its detach (Detached) and right after it returned. Pass
// empty functions to remove them.
enum DeviceEvent { Attached = 0, Detached = 1 };
using DeliveryHook = std::function<void(int event, int reserved)>;
void setDeliveryObserver(DeliveryHook before, DeliveryHook after);

} // namespace Media
} // namespace VoyantaSim
