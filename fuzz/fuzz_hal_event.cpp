// Hardware events as the hardware-event service hands them over: the record
// by value (event, device kind and the words the plug-in does not read).
// Events of the TBox kinds run the link's network commands, which reach the
// stand-in tools only (FuzzHost).
#include "CVoyantaNetManage.h"
#include "FuzzHost.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzHost::controller();
    FuzzHost::Reader in(data, size);
    hal_device_status_t status;
    status.event = in.int32();
    status.kind = in.int32();
    for (int& word : status.reserved)
        word = in.int32();
    // Normally on the service's thread; the callback touches only what that
    // thread may touch.
    usb_set_hal_monitor_callback(status, nullptr);
    FuzzHost::settle();
    return 0;
}
