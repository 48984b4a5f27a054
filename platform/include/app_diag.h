// Diagnostics service (app-diag, libapp-diag.so.0).
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

int app_diag_attach(void);
// Stores the head unit's unique identifier (NUL-terminated UTF-8), atomically:
// a reader sees the old identifier or the new one.
int app_diag_set_unique_identifier(const char* identifier);
// Copies the VIN (17 characters) and its terminator into `buffer` (18 bytes at
// least): the stored identifier when it is 17 bytes long, else the test VIN
// that the platform is configured with (setting VOYANTA_TEST_VIN).
int app_diag_get_vin_identifier(char* buffer);

#ifdef __cplusplus
}
#endif
