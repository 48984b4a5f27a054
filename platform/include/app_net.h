// Account client (app-net, libapp-net.so.0): requests to the connected-car
// service, their answers (login callbacks) and pushes (MQTT callbacks).
//
// Every request returns 0 when accepted (-1: no session) and is answered
// exactly once, later, on a client thread, through the registered login
// callback. The record behind an answer's or a push's void* belongs to the
// client and is valid only until the callback returns: copy what you keep.
//
// Records are declared in the platform's native form: on the 32-bit head unit
// the field offsets are the ones the service documents (checked below); on a
// 64-bit build the pointers are 8 bytes wide and naturally aligned, so only
// the offsets after a pointer-sized gap differ. Always read the records
// through these declarations, never by hand-computed byte offsets.
#pragma once

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct app_net app_net_t;

typedef enum app_net_login_callback_message_id {
    APP_NET_LOGIN_MAC_BIND_JUDGE = 0,
    APP_NET_LOGIN_MAC_BIND_USER = 1,
    APP_NET_LOGIN_AUTO_STATUS_RESULT = 2,
    APP_NET_LOGIN_MANUAL_STATUS_RESULT = 3,
    APP_NET_LOGIN_BACKSTAGE_STATUS_RESULT = 4,
    APP_NET_LOGIN_RESERVED_5 = 5,
    APP_NET_LOGIN_RESERVED_6 = 6,
    APP_NET_LOGIN_LOGON_RESULT_RETURN = 7,
    APP_NET_LOGIN_USER_BIND_MAC = 8,
    APP_NET_LOGIN_PASSWORD_VERIFY_RESULT = 9,
    APP_NET_LOGIN_BIND_RSULT_RETURN = 10,
    APP_NET_LOGIN_UNBIND_RSULT_RETURN = 11,
    APP_NET_LOGIN_RESERVED_12 = 12,
    APP_NET_LOGIN_RESERVED_13 = 13,
    APP_NET_FLOW_QUERY_RESULT = 14,
    APP_NET_LOGIN_RESERVED_15 = 15,
    APP_NET_LOGIN_RESERVED_16 = 16,
    APP_NET_CREATE_NEW_USER_RESULT = 17,
    APP_NET_MAIL_LIST_QUERY_RESULT = 18,
    APP_NET_ORGANIZATION_QUERY_RESULT = 19,
    APP_NET_FRIEND_MEMBER_QUERY_RESULT = 20,
    APP_NET_FRIEND_ICON_DOWNLOAD_RESULT = 21,
    APP_NET_SEND_TEXT_MESSAGE_RESULT = 22,
    APP_NET_SEND_PICTURE_MESSAGE_RESULT = 23,
    APP_NET_SEND_MUSIC_MESSAGE_RESULT = 24,
    APP_NET_SEND_FRIEND_SMS_RESULT = 25,
    APP_NET_PICTURE_FILE_DOWNLOAD_RESULT = 26,
    APP_NET_LOGIN_RESERVED_27 = 27,
    APP_NET_LOGIN_RESERVED_28 = 28,
    APP_NET_LOGIN_RESERVED_29 = 29,
    APP_NET_SEND2CAR_RESPONSE_RESULT = 30,
    // The client may send any identifier: the two ends of the range keep
    // every int value, negative ones included, a defined value of the type.
    APP_NET_LOGIN_CALLBACK_ID_MIN = -0x7FFFFFFF - 1,
    APP_NET_LOGIN_CALLBACK_ID_MAX = 0x7FFFFFFF,
} app_net_login_callback_message_id;

typedef enum app_net_http_response_code {
    APP_NET_HTTP_RESPONSE_NONE = 0,
    APP_NET_HTTP_RESPONSE_UNREACHABLE = 1,
    APP_NET_HTTP_RESPONSE_SUCCESS = 2,
    APP_NET_HTTP_RESPONSE_ERROR = 3,
    APP_NET_HTTP_RESPONSE_MIN = -0x7FFFFFFF - 1,
    APP_NET_HTTP_RESPONSE_MAX = 0x7FFFFFFF,
} app_net_http_response_code;

typedef enum app_net_mqtt_callback_message_id {
    APP_NET_MQTT_FRIEND_TEXT = 0,
    APP_NET_MQTT_GROUP_TEXT = 1,
    APP_NET_MQTT_FRIEND_VOICE = 2,
    APP_NET_MQTT_GROUP_VOICE = 3,
    APP_NET_MQTT_FRIEND_PICTURE = 4,
    APP_NET_MQTT_GROUP_PICTURE = 5,
    APP_NET_MQTT_RESERVED_6 = 6,
    APP_NET_MQTT_RESERVED_7 = 7,
    APP_NET_MQTT_RESERVED_8 = 8,
    APP_NET_MQTT_RESERVED_9 = 9,
    APP_NET_MQTT_RESERVED_10 = 10,
    APP_NET_MQTT_RESERVED_11 = 11,
    APP_NET_MQTT_SEND2CAR = 12,
    APP_NET_MQTT_FLOW_WARNING = 13,
    APP_NET_MQTT_FLOW_LIMIT = 14,
    APP_NET_MQTT_CALLBACK_ID_MIN = -0x7FFFFFFF - 1,
    APP_NET_MQTT_CALLBACK_ID_MAX = 0x7FFFFFFF,
} app_net_mqtt_callback_message_id;

typedef void (*app_net_login_callback)(app_net_login_callback_message_id message_id,
                                       app_net_http_response_code response_code, void* data);
typedef void (*app_net_mqtt_callback)(app_net_mqtt_callback_message_id message_id, void* data);

// --- answer records ---------------------------------------------------------

// Answer record of most requests (ids 0-4, 7-11, 14, 17, 22-26, 30): the
// first member is the result text. The words the service uses:
//   0  bind check       "true" (the phone is bound to an account) / "false"
//   1  user list        account names bound to the phone, comma-separated
//   2  auto login       "success" / "failed"
//   3  manual login     "success:<token>" / "failed"
//   4  backstage login  "success:<token>" / "failed"
//   7  logout           "logout success:<kind>" (kind 0, 1 or 2)
//   8  bind list        bound MAC addresses of the account, comma-separated
//   9  password check   "true" / "false"
//   10, 11 bind, unbind "1" done / "0" refused
//   14 data usage       see app_net_flow_query_result
//   17 create car user  "success" / "users already exist" / "failed"
//   22-24 send results  code 2: "success:<key>"; other codes: "<key>"
//   25 SMS              "success" / "failed"
//   30 send2car ack     "success"
typedef struct app_net_result {
    const char* result;
} app_net_result;

// Data-usage answer (id 14): comma-separated megabyte figures
// "<used>,<remaining>,<total>", e.g. "512,512,1024".
typedef app_net_result app_net_flow_query_result;

// Group node of the organization answer (id 19).
typedef struct app_net_organization_list {
    int32_t id;                             // group id
    char name[148];                         // UTF-8, NUL-terminated
    struct app_net_organization_list* next; // null at the end
} app_net_organization_list;

// Friend node of the friend-member answer (id 20).
typedef struct app_net_friend_list {
    int32_t id;                       // the friend's user id
    char name[68];                    // UTF-8, NUL-terminated
    char nick[164];                   // UTF-8, NUL-terminated
    char icon_path[256];              // UTF-8, NUL-terminated
    struct app_net_friend_list* next; // null at the end
} app_net_friend_list;

// Answer record of ids 19 and 20: an inline result text ("success" when the
// query succeeded) followed by the first node (null for an empty list).
typedef struct app_net_organization_query_result {
    char result[8];
    app_net_organization_list* list;
} app_net_organization_query_result;

typedef struct app_net_friend_query_result {
    char result[8];
    app_net_friend_list* list;
} app_net_friend_query_result;

// Contact node of the mail-list answer (id 18). The answer's data pointer IS
// the first node; it is null when the account holds no contacts (and on any
// answer whose code is not 2).
typedef struct app_net_mail_message {
    int32_t id; // contact id
    int32_t uid;
    char name[64];                     // UTF-8, NUL-terminated
    char phone[64];                    // UTF-8, NUL-terminated
    int32_t userid;                    // account user id of the contact
    int32_t isuser;                    // 1: the contact has an account
    struct app_net_mail_message* next; // null at the end
} app_net_mail_message;

// --- push records -------------------------------------------------------------

// Chat pushes 0..5 (and the unused ids 6..11): `data` is an array of pointers
// to NUL-terminated UTF-8 texts (the slots; at least five, unused ones empty,
// then a null). Push 12: `data` is the notice text itself (const char*).
// Pushes 13 and 14: an app_net_result whose text carries no meaning.
typedef const char* const* app_net_push_slots;

// --- set-up ---------------------------------------------------------------
int app_net_attach(app_net_t** handle);
// Stops the session's client thread. Answers still queued are dropped.
void app_net_dettach(app_net_t* handle);
int app_net_register_callback(app_net_t* handle, app_net_login_callback callback);
int app_net_mqtt_register_callback(app_net_t* handle, app_net_mqtt_callback callback);

// --- login and account -----------------------------------------------------
int app_net_login_manual_request(app_net_t* handle, const char* name, const char* password, const char* vin);
int app_net_bind_check_request(app_net_t* handle, const char* mac, const char* vin);
int app_net_user_list_request(app_net_t* handle, const char* mac, const char* vin);
int app_net_login_auto_request(app_net_t* handle, const char* user_name, const char* mac, const char* vin);
int app_net_login_backstage_request(app_net_t* handle, const char* vin, const char* password);
int app_net_create_new_user(app_net_t* handle, const char* vin, const char* password);
// kind: 1 manual user, 0 background car account, 2 automatic user
int app_net_logout_request(app_net_t* handle, int kind);
int app_net_bt_bind_list_request(app_net_t* handle, const char* vin);
int app_net_psword_verify_request(app_net_t* handle, const char* password);
int app_net_bind_request(app_net_t* handle, const char* mac, const char* vin);
int app_net_unbind_request(app_net_t* handle, const char* mac, const char* vin);

// --- data usage --------------------------------------------------------------
int app_net_flow_query_request(app_net_t* handle);
// data_off: 1 the car's mobile data was switched off, 0 on. Not answered.
int app_net_set_carnet_switch_notice(app_net_t* handle, int data_off);

// --- directory and contacts ----------------------------------------------------
int app_net_mail_list_query(app_net_t* handle);
int app_net_organization_query(app_net_t* handle);
int app_net_friend_member_query(app_net_t* handle);

// --- chat and SMS ---------------------------------------------------------------
// target_kind: 1 friend, 2 group; target_id: the friend's user id or the group id.
// The key names the message in its result.
int app_net_send_text_message(app_net_t* handle, int target_kind, int target_id, const char* text, const char* key);
int app_net_send_picture_message(app_net_t* handle, int target_kind, int target_id, const char* file_path,
                                 const char* key);
int app_net_send_music_message(app_net_t* handle, int target_kind, int target_id, const char* file_path, int seconds,
                               const char* key);
// user_id: the contact's account user id (app_net_mail_message::userid).
int app_net_send_frind_sms(app_net_t* handle, int user_id, const char* text);
int app_net_send2car_response(app_net_t* handle, const char* notice);

#ifdef __cplusplus
}

// The layouts the service documents for its 32-bit clients.
static_assert(offsetof(app_net_organization_list, name) == 4, "group name offset");
static_assert(offsetof(app_net_organization_list, next) == 152, "group next offset");
static_assert(offsetof(app_net_friend_list, name) == 4, "friend name offset");
static_assert(offsetof(app_net_friend_list, nick) == 72, "friend nick offset");
static_assert(offsetof(app_net_friend_list, icon_path) == 236, "friend icon offset");
static_assert(offsetof(app_net_friend_list, next) == (sizeof(void*) == 4 ? 492 : 496), "friend next offset");
static_assert(offsetof(app_net_friend_query_result, list) == 8, "query list offset");
static_assert(offsetof(app_net_organization_query_result, list) == 8, "query list offset");
static_assert(offsetof(app_net_mail_message, name) == 8, "contact name offset");
static_assert(offsetof(app_net_mail_message, phone) == 72, "contact phone offset");
static_assert(offsetof(app_net_mail_message, userid) == 136, "contact userid offset");
static_assert(offsetof(app_net_mail_message, isuser) == 140, "contact isuser offset");
static_assert(offsetof(app_net_mail_message, next) == 144, "contact next offset");
#endif
