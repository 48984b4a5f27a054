// Navigation-interaction channel (libXXXAndNaviIntercation.so.1).
#pragma once

enum {
    MSG_TYPE_TELEMATICS_STATUS = 29,
    MSG_TYPE_TELEMATICS_SEND2CAR_READ_NOTIFY = 32,
};

// Asks the channel to deliver messages of `msg_type` to this process, through
// the function `hmiNaviCallBack` that the plug-in exports. 0 on success;
// registering a type again is harmless.
extern "C" int XXX_RegisterInteractionMsg(int msg_type, int mode);
// Sends a message of `msg_type` with a body of `size` bytes to navigation.
// A telematics status (type 29) is a 4-byte int; another size is refused.
extern "C" int XXX_SEND_MSG_TO_NAVI(int msg_type, const void* body, int size);

// Exported by the plug-in (mangled name); the channel calls it on its own thread.
int hmiNaviCallBack(int iMsgType, void* pBuf, int iBufSize);
