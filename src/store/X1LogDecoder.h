#pragma once

#include "DeviceLog.h"

// Decodes the X1/DR5 log layout (shared by the X1 and the DR5/VUR) of a whole payload: description
// block, 72-byte header, device identity, settings block, gas table and samples of 6, 18 or 22 bytes.
// Reads only bytes that are there: a log too short for what its header announces is Defective.
DecodeStatus decodeX1Log(QByteArrayView payload, DecodedLog &out);
