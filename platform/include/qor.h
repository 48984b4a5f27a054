// Platform services (libqor-net.so.0): sectioned configuration files, the
// local SQL database, the process supervisor and the network settings.
// All calls return 0 on success.
#pragma once

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

// --- configuration -----------------------------------------------------------
// Files are named by bare file name; the service keeps them in its own
// directory (under the root setting). A missing file is created from
// `default_text`, byte for byte, before it is opened.
typedef struct qor_conf qor_conf_t;

// The directory is <root>/etc/voyanta. A name with a '/' is refused; so is a
// file that does not parse (it is left untouched).
int qor_conf_open(qor_conf_t** handle, const char* file_name, const char* default_text);
// `groups` receives a NULL-terminated array of section names in file order.
int qor_conf_get_groups(qor_conf_t* handle, char*** groups, size_t* count);
// Copies the value and its terminator into `value`. The caller's buffer size is
// not passed; the service never writes more than QOR_CONF_VALUE_MAX bytes and
// cuts longer values at a UTF-8 character boundary.
int qor_conf_get_value_string(qor_conf_t* handle, const char* group, const char* key, char* value);
// Fails, leaving `value` as it was, for a missing key or a value that is no
// number (an empty one included).
int qor_conf_get_value_integer(qor_conf_t* handle, const char* group, const char* key, int* value);
int qor_conf_set_value_string(qor_conf_t* handle, const char* group, const char* key, const char* value);
int qor_conf_set_value_integer(qor_conf_t* handle, const char* group, const char* key, int value);
// Writes the file if something changed (atomically, durably) and closes the
// handle. Only the lines of changed values are rewritten: order, blank lines
// and comments stay; keys new to a group follow its last key, new groups
// come last. Setting a value to what it already is changes nothing.
int qor_conf_save_and_close(qor_conf_t* handle);
// Frees a list from qor_conf_get_groups; may be called after the handle was
// closed (the handle is not looked at).
int qor_conf_release_groups(qor_conf_t* handle, char** groups);

// The longest value (terminator included) that the unbounded string read writes.
#define QOR_CONF_VALUE_MAX 20

// --- database ------------------------------------------------------------------
// The handle's first members are the result of the last read:
// (row + 1) x column cells, row-major, row 0 the column names (also when no
// row matched). A NULL cell reads as an empty text, never as a null pointer.
// Every read replaces the previous result; a failed read leaves result NULL
// and row and column 0. The result belongs to the service.
//
// One connection per handle, write-ahead log, synchronous=FULL (a write that
// returned 0 is on disk). Statements are prepared once and kept by their
// text. A handle is used from one thread at a time.
typedef struct qor_db {
    char** result;
    int row;
    int column;
} qor_db_t;

// Column descriptor of qor_create_db_table: packed, 31 bytes.
#pragma pack(push, 1)
typedef struct qor_db_column {
    char name[20];
    char type[10];
    char key; // 1: the column gets an index (not a uniqueness constraint)
} qor_db_column_t;
#pragma pack(pop)

// `file_path` is resolved under the root setting; missing folders are created.
int qor_db_new(qor_db_t** handle, const char* file_path);
// Opens the one connection of the handle (again: no-op).
int qor_open_db(qor_db_t* handle);
int qor_is_db_table_exist(qor_db_t* handle, int reserved, const char* table, int* exists);
// Fails when the table exists. A key column gets the plain index
// "<table>_<column>_idx".
int qor_create_db_table(qor_db_t* handle, const char* table, const qor_db_column_t* columns, int count);
// One statement.
int qor_read_from_db(qor_db_t* handle, const char* statement);
// One statement, or a script of several ("BEGIN; ...; COMMIT;") run as a whole;
// a failing script leaves no transaction of its own open.
int qor_write_to_db(qor_db_t* handle, const char* statement);
int qor_close_db(qor_db_t* handle);
int qor_db_release(qor_db_t* handle);

// --- process supervisor --------------------------------------------------------
typedef int qor_cas_int;
typedef struct qor_cas_info qor_cas_info_t;
typedef void (*qor_cas_start_callback)(qor_cas_int result);

// The process-wide supervisor context; the platform exports it as data.
extern qor_cas_info_t* g_info;

// 0 when the named process runs, 1 when it does not, -1 for a bad argument.
int qor_cas_get_proc_state(qor_cas_info_t* info, const char* proc_name);
// Starts the process; `callback` runs once, on a supervisor thread, when the start completed.
int qor_cas_start_proc_async(qor_cas_info_t* info, const char* proc_name, qor_cas_start_callback callback);

// --- network ----------------------------------------------------------------------
// Fills `buffer` (1024 bytes, zero-filled by the caller) with the WiFi gateway
// as text, at most 1023 bytes and a terminator; non-zero when there is none.
int qor_net_get_gw_by_file(char* buffer);

#ifdef __cplusplus
}
#endif
