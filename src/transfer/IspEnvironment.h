#pragma once

#include "X1Port.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

// The link record of one X1 transfer, with the link's companions: the start-sequence receive
// buffer, where log lines go and how a stop request is seen. Only the transfer's thread touches it.
struct ISP_ENVIRONMENT
{
    QByteArray serial_port;         // "USB" for the bridge, otherwise a serial port name or device path
    QByteArray baud_rate = "38400"; // decimal text
    bool USB = false;               // open the USBXpress bridge rather than serial_port
    std::unique_ptr<X1Port> port;   // the open link; none while closed
    // The device hung up or failed (the attachment was unplugged): nothing more passes over the link,
    // so every wait ends at once.
    bool hungUp = false;
    // Deadline of the current receive as a monotonic tick in ms; 0 means no waiting. 64 bits, so the
    // tick never wraps during a run.
    std::uint64_t serial_timeout_count = 0;

    static constexpr int kStartBufferSize = 1024;
    std::array<char, kStartBufferSize + 1> startBuffer{};
    int startHeld = 0;

    // Diagnostic lines of the link (already formatted, at most 255 characters).
    std::function<void(const QString &)> logWindow;
    // The running transfer's stop request; absent means never.
    std::function<bool()> stopRequested;

    bool stopping() const { return stopRequested && stopRequested(); }
};
