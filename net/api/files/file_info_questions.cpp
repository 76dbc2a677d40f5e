/*
 * Asks remote nodes for file information without blocking. Each question holds a pending request
 * in the session, sends GETFILEINFO under that request's ID and waits in a list. A 10 ms timer
 * polls the list and settles the questions that are answered or past their deadline, together with
 * any callbacks queued by answerLater. The timer runs only while such work remains, and callbacks
 * run only after the list is updated.
 */
#include "file_info_questions.h"

#include "fields.h"
#include "send_pipeline.h"

#include "platform/event_loop.h"
#include "qellib/settings.h"

#include <algorithm>
#include <utility>

namespace qel {
namespace {

// How often the answers are looked for, as a waiting call polls its flag.
constexpr int64_t LookMs = 10;

}  // namespace

void sendFileInfoRequest(const std::string& remotePath, const std::string& nodeID, bool skipHash,
                         const std::string& reqID) {
    cSettings body;
    body.SaveSetting("skipHash", skipHash);
    clsPacket request;
    request.Method = "GETFILEINFO";
    request.Resource = remotePath;
    request.Data = body.getXML();
    AddField(request, "Destination", nodeID);
    AddField(request, "ReqID", reqID);
    sendPacket(request);
}

struct FileInfoQuestions::Question {
    // The deadline uses the longer of the session's Timeout and waitMs: a Timeout of 5000 and a
    // waitMs of 2000 give a deadline 5000 after now.
    Question(const SessionPtr& own, int64_t waitMs, Answer then)
        : pending(own, &Session::pendingFileInfo, typFileInfoReq{}),
          deadline(platform::deadlineAfter(std::max(own->Timeout, waitMs))),
          answered(std::move(then)) {}

    PendingRequest<typFileInfoReq> pending;
    int64_t deadline;
    Answer answered;
};

FileInfoQuestions::FileInfoQuestions() {
    timer_.setInterval(LookMs);
    timer_.setHandler([this] { look(); });
}

FileInfoQuestions::~FileInfoQuestions() = default;

void FileInfoQuestions::ask(const SessionPtr& own, const std::string& remotePath,
                            const std::string& nodeID, bool skipHash, int64_t waitMs,
                            Answer answered) {
    auto question = std::make_unique<Question>(own, waitMs, std::move(answered));
    const std::string reqID = question->pending.reqID();
    // The question is listed and the timer started before the request goes out.
    questions_.push_back(std::move(question));
    timer_.setEnabled(true);
    sendFileInfoRequest(remotePath, nodeID, skipHash, reqID);
}

void FileInfoQuestions::answerLater(Answer answered) {
    unasked_.push_back(std::move(answered));
    timer_.setEnabled(true);
}

void FileInfoQuestions::clear() {
    questions_.clear();
    unasked_.clear();
    timer_.setEnabled(false);
}

void FileInfoQuestions::look() {
    const int64_t now = platform::tickCount();
    std::vector<std::pair<Answer, std::optional<typFileInfo>>> settled;
    for (Answer& answered : unasked_) {
        settled.emplace_back(std::move(answered), std::nullopt);
    }
    unasked_.clear();
    // An answered question settles even after its deadline. An unanswered one stays until its
    // deadline passes, then settles with no information. The info is copied before erase_if
    // destroys the question.
    std::erase_if(questions_, [&](const std::unique_ptr<Question>& question) {
        const typFileInfoReq* answer = question->pending.answered();
        if (!answer && now < question->deadline) {
            return false;
        }
        settled.emplace_back(std::move(question->answered),
                             answer ? std::optional<typFileInfo>(answer->info) : std::nullopt);
        return true;
    });
    // unasked_ was emptied above, so an empty question list means there is no work left.
    if (questions_.empty()) {
        timer_.setEnabled(false);
    }
    // Handed on after the table is settled: an answer may ask again.
    for (auto& [answered, info] : settled) {
        // An empty callback is skipped rather than called.
        if (!answered) {
            continue;
        }
        // Exceptions are swallowed so the remaining callbacks still run.
        try {
            answered(info);
        } catch (...) {
            // The caller's failure is its own.
        }
    }
}

}  // namespace qel
