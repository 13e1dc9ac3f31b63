// The decoder takes frames from the other end of the network: any bytes, cut into frames by their
// own size fields as the packet reader would, must be refused or applied without reading or writing
// outside the picture.

#include <cstddef>
#include <cstdint>

#include "tessel/TesselDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
  tessel::TTesselDecoder decoder;
  size_t at = 0;
  while (ASize - at >= 3) {
    size_t size = AData[at] | AData[at + 1] << 8;
    if (size < 3) size = 3;
    if (size > ASize - at) size = ASize - at;
    decoder.Feed(AData + at, size);
    at += size;
  }
  return 0;
}
