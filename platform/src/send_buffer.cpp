/*
 * Keeps one process-wide send-buffer size. It starts at 0, which socket code treats as not set.
 */
#include "platform/socket_control.h"

namespace platform {
namespace {

int& currentSendBufferBytes() {
    static int bytes = 0;
    return bytes;
}

}  // namespace

void setSendBufferBytes(int bytes) {
    currentSendBufferBytes() = bytes;
}

int sendBufferBytes() {
    return currentSendBufferBytes();
}

}  // namespace platform
