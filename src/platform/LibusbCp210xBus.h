#pragma once

#include "Cp210xManufacturing.h"

// The CP210x bridges as libusb finds them.
std::shared_ptr<Cp210x::Bus> libusbCp210xBus();
