// Hardware-event service (core-hal, libcore-hal.so.0).
#pragma once

typedef struct hal_device_status {
    int event; // 0 added, 1 removed
    int kind;  // 5 and 6: the TBox
    int reserved[6];
} hal_device_status_t;

typedef void (*hal_device_callback)(hal_device_status_t status, void* user_data);

extern "C" {
int hal_attach(void);
void hal_dettach(void);
// The callback runs on the service's own thread for every device added or removed.
int hal_device_monitor(hal_device_callback callback, void* user_data);
}
