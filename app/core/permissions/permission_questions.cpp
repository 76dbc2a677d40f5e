/*
 * Keeps the parked access questions, at most one per requesting node, each with its prompt and its
 * requests. placeFor decides whether a node's next request asks, joins or is refused; ask and join
 * store it, and withdraw and holds look up single requests.
 */
#include "core/permissions/permission_questions.h"

#include <algorithm>
#include <numeric>
#include <utility>

namespace tornel {

const PermissionQuestions::Question* PermissionQuestions::questionOf(
    const std::string& nodeID) const {
    const auto found = std::ranges::find(items(), nodeID, &Question::nodeID);
    return found == items().end() ? nullptr : &*found;
}

PermissionQuestions::Question* PermissionQuestions::questionOf(const std::string& nodeID) {
    return find([&](const Question& question) { return question.nodeID == nodeID; });
}

PermissionQuestions::Place PermissionQuestions::placeFor(const std::string& nodeID) const {
    if (const Question* open = questionOf(nodeID)) {
        // A node whose question already holds kMaxWaitsPerNode requests is refused, however much
        // room full() leaves.
        return open->requests.size() < kMaxWaitsPerNode ? Place::Join : Place::Refuse;
    }
    return full() ? Place::Refuse : Place::Ask;
}

void PermissionQuestions::ask(Request request, WindowRef<ConfirmPrompt> prompt) {
    Question question{request.nodeID, std::move(prompt), {}};
    question.requests.push_back(std::move(request));
    park(std::move(question));
}

void PermissionQuestions::join(Request request) {
    // With no open question the request is not kept; callers join only after placeFor returned
    // Join.
    if (Question* open = questionOf(request.nodeID)) {
        open->requests.push_back(std::move(request));
    }
}

bool PermissionQuestions::withdraw(const std::string& nodeID, const std::string& reqID) {
    Question* open = questionOf(nodeID);
    // Every request with this reqID goes at once; the result is true when at least one did.
    return open != nullptr &&
           std::erase_if(open->requests, [&](const Request& r) { return r.reqID == reqID; }) > 0;
}

bool PermissionQuestions::holds(const std::string& nodeID, const std::string& reqID) const {
    const Question* open = questionOf(nodeID);
    return open != nullptr &&
           std::ranges::find(open->requests, reqID, &Request::reqID) != open->requests.end();
}

size_t PermissionQuestions::waiting() const {
    // Total parked requests over all questions; 0 when none are parked.
    return std::accumulate(items().begin(), items().end(), size_t{0},
                           [](size_t sum, const Question& q) { return sum + q.requests.size(); });
}

}  // namespace tornel
