// Control of the common and diagnostics stand-ins (libapp-common,
// libapp-diag) for tests and voyanta-sim. Never included by the plug-in.
//
// The stored unique identifier is the file
// <root>/var/lib/voyanta-platform/unique_id: app-diag writes it, app-common
// reads it, so both services and these controls agree without sharing memory.
#pragma once

#include <QByteArray>

namespace VoyantaSim {
namespace Common {

// In libapp-common:
void setStoredIdentifier(const QByteArray& identifier);
// The stored bytes; a null QByteArray when nothing is stored.
QByteArray storedIdentifier();
void clearStoredIdentifier();

// In libapp-diag: the VIN reported when the stored identifier is not a
// 17-character VIN. Default: the setting VOYANTA_TEST_VIN, else a fixed test VIN.
void setTestVin(const QByteArray& vin);
QByteArray testVin();

} // namespace Common
} // namespace VoyantaSim
