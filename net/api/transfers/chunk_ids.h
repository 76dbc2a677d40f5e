#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qel {

// The packet IDs of one transfer's chunks and of its questions to the
// receiver. An ID is 32 upper-case hexadecimal digits, as every packet ID: a
// tag new for each transfer (12 digits), a number of its own for each
// (re)start and each question (4 digits) and a last byte (16 digits). A
// chunk's names its last byte, so that a FILECONFIRM (the chunk's ID
// followed by "RF") tells the sender how far the receiver holds the file
// without a list of the chunks sent. A question (REQCONFIRM) names no byte;
// a receiver that follows the transfer answers it with the question's ID
// naming the last byte it holds (answerNaming), so that the answer is a
// packet of its own, never taken for a duplicate of an earlier
// confirmation, and the sender reads where the receiver stands from it. IDs
// are unique per sending node, as duplicate suppression (by source and ID)
// needs: a chunk sent again after a (re)start gets a new one.
class ChunkIDs {
  public:
    ChunkIDs();

    // A new (re)start or question: the chunks after it, or the question, get
    // IDs of their own. False once a transfer has used more numbers than IDs
    // can tell apart.
    bool renew();

    // Writes into `id` the ID of the chunk of the current (re)start ending
    // at `lastByte` (-1 for an empty file's one FILE).
    void write(int64_t lastByte, std::string& id) const;
    // The last byte of the chunk that a FILECONFIRM's "ID" names, when it
    // names a chunk of this transfer (of any of its (re)starts).
    std::optional<int64_t> confirmedLastByte(std::string_view confirmationID) const;
    // Writes into `id` the ID of a question under the current number.
    void writeQuestion(std::string& id) const { write(-1, id); }
    // Whether `packetID` is a chunk's of the current (re)start.
    bool ofCurrentStart(std::string_view packetID) const;

  private:
    uint64_t tag_;        // 48 bits
    uint32_t start_ = 0;  // 16 bits
    std::string prefix_;  // the tag and number as an ID's first digits
};

// The ID with which a receiver holding every byte through `heldThrough`
// answers the question `questionID`: the question's tag and number, naming
// that byte. "" when the question's ID is not of that form (a sender of
// another make): the answer then names the question alone.
std::string answerNaming(std::string_view questionID, int64_t heldThrough);

}  // namespace qel
