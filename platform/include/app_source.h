// Audio-source manager (app-source, libapp-source.so.0).
#pragma once

typedef int source_specific_t;         // 26: the connected-car voice source
typedef int interrupt_source_action_t; // 0, 1, 2: interruption actions
typedef struct app_source app_source_t;
typedef void (*app_source_interrupt_callback)(source_specific_t source, interrupt_source_action_t action);

#ifdef __cplusplus
extern "C" {
#endif

// Fills *handle (null on failure). A process has one connection to the
// manager: attaching again gives the same handle.
int app_source_attach(app_source_t** handle);
// Interruption requests arrive at `callback` on the manager's own thread.
// One callback per handle; registering again replaces it.
int app_source_register_callback_for_interrupt_source(app_source_t* handle, app_source_interrupt_callback callback);
// The client's answer to an interruption request of `source`.
int app_source_interrupt_action_result(app_source_t* handle, source_specific_t source, int answer, int reserved);

#ifdef __cplusplus
}
#endif
