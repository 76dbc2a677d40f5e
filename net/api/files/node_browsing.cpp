#include "node_object.h"

#include "fields.h"
#include "file_info_questions.h"
#include "lookups.h"
#include "node_frame.h"
#include "pending_request.h"
#include "send_pipeline.h"

#include "qellib/settings.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

// Listing a remote folder and asking for a remote file's size and hash: the
// request goes out and the call waits, letting events run, for the answer
// (or, asked with askFileInfo, the answer is handed on when it comes).
namespace qel {
namespace {

// Whether a remote path climbs up a level; such paths are never sent.
bool climbsUp(const std::string& remotePath) {
    return remotePath.find("..\\") != std::string::npos || remotePath.ends_with("\\..") ||
           remotePath == "..";
}

void sendRequest(const char* method, const std::string& remotePath, const cSettings& body,
                 const std::string& nodeID, const std::string& reqID) {
    clsPacket request;
    request.Method = method;
    request.Resource = remotePath;
    request.Data = body.getXML();
    AddField(request, "Destination", nodeID);
    AddField(request, "ReqID", reqID);
    sendPacket(request);
}

typFileInfo unavailable() {
    return typFileInfo{-1, {}};
}

}  // namespace

StringArray NodeObject::getContents(std::string& strPath, const std::string& nodeID,
                                    bool searchSubDirs) {
    return publicOperation(session_, "getContents", StringArray(), [&](const SessionPtr& own) {
        std::replace(strPath.begin(), strPath.end(), '/', '\\');
        if (climbsUp(strPath)) {
            return StringArray(1);
        }
        const PendingRequest<typContentsReq> pending(own, &Session::pendingContents,
                                                     typContentsReq{StringArray(1), {}, false});
        cSettings body;
        body.SaveSetting("SearchSubDirs", searchSubDirs);
        sendRequest("GETCONTENTS", strPath, body, nodeID, pending.reqID());
        if (!pending.waitForAnswer() || pending.answered() == nullptr) {
            return StringArray(1);
        }
        // The listing is moved out of its element, which goes as the call
        // returns: a long one is never copied.
        const int32_t index = findContentsRequest(*own, pending.reqID());
        return std::move(own->pendingContents[static_cast<size_t>(index)].contents);
    });
}

typFileInfo NodeObject::getFileInfo(std::string& remotePath, const std::string& nodeID,
                                    bool skipHash, int64_t waitMs) {
    return publicOperation(session_, "getFileInfo", unavailable(), [&](const SessionPtr& own) {
        std::replace(remotePath.begin(), remotePath.end(), '/', '\\');
        if (climbsUp(remotePath)) {
            return unavailable();
        }
        const PendingRequest<typFileInfoReq> pending(own, &Session::pendingFileInfo,
                                                     typFileInfoReq{});
        sendFileInfoRequest(remotePath, nodeID, skipHash, pending.reqID());
        const typFileInfoReq* answer = pending.waitForAnswer(waitMs) ? pending.answered() : nullptr;
        return answer != nullptr ? answer->info : unavailable();
    });
}

void NodeObject::askFileInfo(std::string remotePath, const std::string& nodeID, bool skipHash,
                             int64_t waitMs, FileInfoAnswer answered) {
    const bool asked = publicOperation(session_, "askFileInfo", false, [&](const SessionPtr& own) {
        std::replace(remotePath.begin(), remotePath.end(), '/', '\\');
        if (climbsUp(remotePath)) {
            return false;
        }
        fileInfoQuestions_->ask(own, remotePath, nodeID, skipHash, waitMs, answered);
        return true;
    });
    if (!asked && answered) {
        // Answered as a question that met no answer, from the event loop all the same.
        fileInfoQuestions_->answerLater(std::move(answered));
    }
}

}  // namespace qel
