// Common service (app-common, libapp-common.so.0).
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

typedef struct app_common app_common_t;

int app_common_attach(app_common_t** handle);
void app_common_dettach(app_common_t* handle);
// Copies the stored unique identifier and its terminator into `buffer` (20
// bytes): at most 19 bytes, cut at a UTF-8 boundary. Leaves the buffer
// untouched when nothing is stored.
int app_common_get_unique_identifier(app_common_t* handle, char* buffer);

#ifdef __cplusplus
}
#endif
