#pragma once

#include <cstddef>
#include <cstdint>

// The bounds of what file transfers may hold of a node, per peer and in all.
// Past a bound a request is refused with a cancel (status 3) and logged.
namespace qel::transfer_limits {

// Senders running at once, to one node and in all: each holds an open file,
// a block read from it and the chunks of its window (which the connections
// hold until they are written).
inline constexpr size_t MaxSendersPerPeer = 16;
inline constexpr size_t MaxSenders = 64;

// Upload records kept, for one node and in all; finished ones give way,
// oldest first.
inline constexpr size_t MaxUploadsPerPeer = 256;
inline constexpr size_t MaxUploads = 1024;

// The bytes of a transfer paced by confirmation that may travel unconfirmed
// at once (send_window.h): the first round trip's, and the most it grows to
// with the round trip and the rate, per transfer and for every transfer of
// the process together. Never more than a quarter of what a connection may
// queue, so that no relay of the same make takes a transfer for a peer
// that stopped reading.
inline constexpr int64_t FirstWindowBytes = 64 * 1024;
inline constexpr int64_t MaxWindowBytes = 8 * 1024 * 1024;
inline constexpr int64_t WindowBytesInAll = 32 * 1024 * 1024;

// The bytes of a transfer paced by its connection's writes that wait on the
// connection behind the chunk being written, so that the connection never
// waits for the sender between two chunks.
inline constexpr int64_t QueuedAheadBytes = 64 * 1024;

// How much of the file a sender reads at once; its chunks are cut from it,
// and the file is checked to be the version first opened once per block.
inline constexpr int64_t ReadBlockBytes = 256 * 1024;

// Spare chunk buffers a sender keeps for its next chunks, in bytes.
inline constexpr int64_t SpareChunkBytes = 1024 * 1024;

// Pending packets a sender keeps for its next chunks to be written into.
inline constexpr int64_t KeptChunkRooms = 256;

// How long a sender waits for a FILECONFIRM before it gives the transfer
// up, in the session's Timeouts.
inline constexpr int64_t ConfirmWaitTimeouts = 8;

// How long a sender whose connection closed waits for its receiver's answer
// by another way, in the session's Timeouts: it settles within one of its
// question, the pass of the watch that judges the wait included. With no
// connection left at all, it gives up at once.
inline constexpr int64_t ReceiverAnswerTimeouts = 1;

// Transfers the receiving side follows: this node's own requests (the
// oldest giving way), and pushes, from one node and in all (beyond them a
// push still arrives, but its sender's loss goes unnoticed).
inline constexpr size_t MaxOwnRequests = 4096;
inline constexpr size_t MaxPushesPerPeer = 16;
inline constexpr size_t MaxPushes = 256;

// Transfers the receiving side refused recently, so that it answers the
// chunks of one it does not follow once each.
inline constexpr size_t MaxRecentRefusals = 64;

// How long a transfer whose connection closed waits for its sender to come
// back by another route, in the session's Timeouts: twice what the sender
// takes to settle.
inline constexpr int64_t SenderGraceTimeouts = 2;

// How often running transfers are looked at, in ms: a wait is judged over
// at most one such pass after its deadline.
inline constexpr int64_t WatchIntervalMs = 250;

}  // namespace qel::transfer_limits
