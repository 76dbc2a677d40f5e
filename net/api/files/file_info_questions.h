#pragma once

#include "pending_request.h"
#include "session.h"

#include "platform/timer.h"
#include "qellib/types.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qel {

// Sends GETFILEINFO for `remotePath` to `nodeID` under `reqID`, asking for
// the MD5 unless `skipHash`.
void sendFileInfoRequest(const std::string& remotePath, const std::string& nodeID, bool skipHash,
                         const std::string& reqID);

// A node's questions for remote files' sizes and hashes that nobody waits
// for on the stack: each goes out at once and its answer (size -1 when none
// came by its deadline) is handed to its caller from a timer of the event
// loop, never inside the asking call nor inside the packet that answered.
class FileInfoQuestions {
  public:
    using Answer = std::function<void(const std::optional<typFileInfo>&)>;

    FileInfoQuestions();
    ~FileInfoQuestions();
    FileInfoQuestions(const FileInfoQuestions&) = delete;
    FileInfoQuestions& operator=(const FileInfoQuestions&) = delete;

    // Sends GETFILEINFO for `remotePath` to `nodeID` in the session `own`
    // (current) and hands the answer to `answered` once it came, or none
    // after `waitMs` (at least the session's Timeout).
    void ask(const SessionPtr& own, const std::string& remotePath, const std::string& nodeID,
             bool skipHash, int64_t waitMs, Answer answered);
    // Hands `answered` no answer, from the event loop: a question that
    // could not be asked.
    void answerLater(Answer answered);
    // Drops every question unanswered: no answer is handed on.
    void clear();

  private:
    struct Question;

    void look();

    std::vector<std::unique_ptr<Question>> questions_;
    std::vector<Answer> unasked_;
    platform::Timer timer_;
};

}  // namespace qel
