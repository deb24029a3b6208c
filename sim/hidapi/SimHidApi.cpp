// hidapi's interface mapped onto the simulated studio's USB bridges; nothing else lives here.
#include <hidapi.h>

#include "sim/studio/SimStudio.h"

using iotSdk::sim::SimStudio;

extern "C" {

int hid_init(void) { return SimStudio::instance().hidInit(); }

int hid_exit(void) { return SimStudio::instance().hidExit(); }

hid_device* hid_open(unsigned short vendor_id, unsigned short product_id,
                     const wchar_t* serial_number) {
    return SimStudio::instance().hidOpen(vendor_id, product_id, serial_number);
}

int hid_set_nonblocking(hid_device* device, int nonblock) {
    return SimStudio::instance().hidSetNonblocking(device, nonblock);
}

int hid_write(hid_device* device, const unsigned char* data, size_t length) {
    return SimStudio::instance().hidWrite(device, data, length);
}

int hid_read(hid_device* device, unsigned char* data, size_t length) {
    return SimStudio::instance().hidRead(device, data, length);
}

int hid_get_serial_number_string(hid_device* device, wchar_t* string, size_t maxlen) {
    return SimStudio::instance().hidSerialNumber(device, string, maxlen);
}

void hid_close(hid_device* device) { SimStudio::instance().hidClose(device); }

} // extern "C"
