#pragma once

#include "IspEnvironment.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>

// The byte link to the X1 attachment and its page protocol: start sequence, hello, page requests,
// 528-byte pages with an additive checksum, and the one page write with its acknowledgement.
namespace X1Wire {
constexpr char kStartByte = char(0xB1);
constexpr int kMinStartSequence = 23;
constexpr int kPageSize = 528;
constexpr std::uint32_t kWriteAck = 0x11223344;
constexpr int kWriteChunk = 33;
constexpr int kWriteChunks = 16;
constexpr int kWriteChunkPauseMs = 20;
constexpr int kIdentityPage = 8888;
constexpr int kUploadPage = 9548;
constexpr int kClosePage = 9999;
constexpr int kStartTimeoutMs = 10000;
constexpr int kReceiveTimeoutMs = 2000;
constexpr int kLogLevel = 2;

std::uint32_t pageChecksum(QByteArrayView page);
QByteArray pageRequest(int page);
} // namespace X1Wire

// Diagnostic line to the log window when level <= 2; printf-style format with 8-bit arguments.
void LinkLog(ISP_ENVIRONMENT &env, int level, const char *format, ...);

bool OpenLink(ISP_ENVIRONMENT &env);
bool CloseLink(ISP_ENVIRONMENT &env);
bool LinkWrite(ISP_ENVIRONMENT &env, const char *buffer, std::uint32_t count, std::uint32_t &written);
void LinkRead(ISP_ENVIRONMENT &env, char *buffer, std::uint32_t count, std::uint32_t &read);
bool ClearSerialPortBuffers(ISP_ENVIRONMENT &env);

void SetDeadline(ISP_ENVIRONMENT &env, std::uint32_t milliseconds);
bool DeadlineOpen(const ISP_ENVIRONMENT &env);

void ReceiveBlock(ISP_ENVIRONMENT &env, char *buffer, std::uint32_t count, std::uint32_t &received,
                  int lineLimit, std::uint32_t timeoutMs);
bool WaitForStartSequence(ISP_ENVIRONMENT &env, std::uint32_t timeoutMs);
bool ReceiveStartString(ISP_ENVIRONMENT &env, QByteArray &version, QByteArray &startText);
bool SendHello(ISP_ENVIRONMENT &env, const QByteArray &suffix);
bool SendPageRequest(ISP_ENVIRONMENT &env, int page);
bool ReceivePage(ISP_ENVIRONMENT &env, char *page);
bool ReceiveAck(ISP_ENVIRONMENT &env);
bool SendPageData(ISP_ENVIRONMENT &env, int page, const char *data);
int ReadPageOnce(ISP_ENVIRONMENT &env, int page, char *buffer);
int WritePageOnce(ISP_ENVIRONMENT &env, int page, const char *buffer);

// Up to three attempts of a single transfer (ReadPageOnce / WritePageOnce), posting a line for each
// failure; the transfer thread's ReadPage and WritePage are this loop. A hang-up of the device ends it
// at once, without a line: the transfer reports the disconnection.
bool TransferPageWithRetries(ISP_ENVIRONMENT &env, const std::function<int()> &attempt,
                             const std::function<void(const QString &)> &postLine);
