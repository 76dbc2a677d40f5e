/*
 * Answers SEARCH packets and collects the SEARCHMATCH answers to this node's own searches.
 * handleSearch lower-cases the asked text, wraps it in stars and compiles it. It then matches that
 * pattern against the node's name, or, for a file search, hands a walk of the shares to doLongWork
 * and answers when that walk ends. answerSearch sends every answer as SEARCHMATCH. Its resource
 * says whether anything matched, and its body holds the Results array written through cSettings.
 * handleSearchMatch adds an answer's hits to the pending search with the same ReqID, within bounds
 * on count and bytes. matchingSharedFiles runs walkMatches over each share with one shared
 * WalkBounds, so a single entry budget and deadline cover the whole search.
 */
#include "search_service.h"

#include "error_log.h"
#include "fields.h"
#include "guarded.h"
#include "input_limits.h"
#include "library_state.h"
#include "long_work.h"
#include "lookups.h"
#include "receive_pipeline.h"
#include "search_pattern.h"
#include "send_pipeline.h"
#include "session.h"
#include "wire_entries.h"

#include "orvdll/search.h"

#include "platform/ascii.h"
#include "platform/event_loop.h"
#include "platform/runtime_error.h"
#include "qellib/settings.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qel {
namespace {

using Connection = std::shared_ptr<clsSocket>;

// Thrown out of handleSearch for a text that does not compile, so such a search gets no
// SEARCHMATCH at all.
constexpr int InvalidPatternString = 93;

SearchPattern patternFor(const std::string& text) {
    // Example: the text "rep" becomes "*rep*", which matches "report.txt" and "my rep" anywhere in
    // the name; a text such as "[z-a]" fails to compile.
    std::optional<SearchPattern> pattern = SearchPattern::compile("*" + text + "*");
    if (!pattern) {
        throw platform::RuntimeError(InvalidPatternString, "Invalid pattern string");
    }
    return *std::move(pattern);
}

// Example: "a|b|" gives {"a", "b", ""}; a name without "|" gives a one-element array.
StringArray splitAtBars(const std::string& name) {
    StringArray parts;
    size_t start = 0;
    for (size_t bar = name.find('|'); bar != std::string::npos; bar = name.find('|', start)) {
        parts.push_back(name.substr(start, bar - start));
        start = bar + 1;
    }
    parts.push_back(name.substr(start));
    return parts;
}

void answerSearch(const std::string& reqID, const std::string& source, StringArray results) {
    // A search with no hits is sent as one empty element under FALSE; handleSearchMatch on the
    // asking side drops FALSE answers and skips empty elements.
    const bool matched = !results.empty();
    if (!matched) {
        results.assign(1, std::string());
    }
    cSettings body;
    body.SaveSettingArray("Results", results);
    clsPacket answer;
    answer.Method = "SEARCHMATCH";
    answer.Resource = matched ? "TRUE" : "FALSE";
    answer.Data = body.getXML();
    AddField(answer, "ReqID", reqID);
    AddField(answer, "Destination", source);
    sendPacket(answer);
}

void handleSearch(const clsPacket& pkt, const Connection&, const std::string& strSource) {
    const SessionPtr own = requireCurrentSession();
    // The type is compared upper-cased; a type other than FILE or NODE, or none, still gets an
    // answer, a FALSE one, since results stay empty.
    const std::string type = platform::asciiUpper(getText(pkt, "Type"));
    const std::string reqID = getText(pkt, "ReqID");
    SearchPattern pattern = patternFor(platform::asciiLower(pkt.Resource));
    if (type == "FILE") {
        // The walk of the shares lets events run: one at a time, answered in turn.
        doLongWork({"A file search",
                    [pattern = std::move(pattern), reqID, strSource] {
                        // The session is taken anew inside the work. Before answering,
                        // switchSession makes the searched node's session current again, because
                        // other events ran during the walk. If the switch fails, no answer goes
                        // out.
                        const SessionPtr searched = requireCurrentSession();
                        StringArray found = matchingSharedFiles(*searched, pattern);
                        if (switchSession(SessionHandle(searched))) {
                            answerSearch(reqID, strSource, std::move(found));
                        }
                    },
                    [reqID, strSource] { answerSearch(reqID, strSource, {}); }});
        return;
    }
    StringArray results;
    // The name is matched lower-cased, but the hits carry it as stored, split at "|" into several
    // results.
    if (type == "NODE" && pattern.matches(platform::asciiLower(own->nodeName))) {
        results = splitAtBars(own->nodeName);
    }
    answerSearch(reqID, strSource, std::move(results));
}

// Only an answer to a search of this node's is decoded and read; its hits
// are kept within the bounds of one search, by count and by bytes.
void handleSearchMatch(clsPacket& pkt, const Connection&, const std::string& strSource) {
    // FALSE answers hold only a blank element, so they are dropped before anything is looked up or
    // decoded.
    if (platform::asciiUpper(pkt.Resource) != "TRUE") {
        return;
    }
    const SessionPtr own = requireCurrentSession();
    const int32_t index = findSearchRequest(*own, getText(pkt, "ReqID"));
    // The body is decoded only once the ReqID names one of this session's pending searches.
    if (index < 0 || !decodeReceivedBody(pkt)) {
        return;
    }
    cSettings body;
    body.LoadXML(pkt.Data);
    // Example: with MaxSearchAnswers at N, results holds at most N + 1 elements, the blank one
    // plus N hits.
    typSearchReq& request = own->pendingSearches[static_cast<size_t>(index)];
    // Element 0 is blank; the hits after it are bounded.
    const auto room = static_cast<size_t>(limits::MaxSearchAnswers) + 1;
    for (std::string& result : body.GetSettingArray("Results")) {
        if (result.empty()) {
            continue;
        }
        // Each hit costs its source's length plus its text's. The first hit that would pass either
        // bound ends the loop, so it and the rest of this answer are dropped, and the logged count
        // leaves out the blank element.
        const auto bytes = static_cast<int64_t>(strSource.size() + result.size());
        if (request.results.size() >= room ||
            request.resultBytes + bytes > limits::MaxSearchAnswerBytes) {
            debugPrint("Search answers from " + strSource +
                       " left out: " + std::to_string(request.results.size() - 1) + " answers of " +
                       std::to_string(request.resultBytes) + " bytes kept already");
            return;
        }
        request.resultBytes += bytes;
        request.results.push_back({strSource, std::move(result)});
    }
}

// Appends to `found` the wire entry (`prefix` + path below `folder`) of each
// file below `folder` whose name matches, as the walk finds it, up to the
// answers one search may give; `bounds` lose the entries looked at.
orv::cSearch::WalkEnd walkMatches(std::string folder, const std::string& prefix,
                                  const SearchPattern& pattern, orv::cSearch::WalkBounds& bounds,
                                  StringArray& found) {
    // The trailing slash makes below the length to cut off. Example: folder "/srv/share" becomes
    // "/srv/share/" (11 bytes), so path "/srv/share/a/b.txt" gives relative "a/b.txt" and name
    // "b.txt".
    if (!folder.ends_with('/')) {
        folder += '/';
    }
    const size_t below = folder.size();
    orv::cSearch search;
    search.setConfinedToPath(true);
    const orv::cSearch::WalkOutcome outcome = search.WalkFiles(
        folder,
        [&](const std::string& path) {
            const std::string_view relative = std::string_view(path).substr(below);
            const size_t lastSeparator = relative.rfind('/');
            const std::string_view name = lastSeparator == std::string_view::npos
                                              ? relative
                                              : relative.substr(lastSeparator + 1);
            if (!pattern.matches(platform::asciiLower(name))) {
                // A name that does not match returns true, as does a match while found is below
                // MaxSearchAnswers; only reaching that count returns false.
                return true;
            }
            // A path that toWireEntry gives no entry for is not added to found.
            if (std::optional<std::string> entry =
                    toWireEntry(relative, platform::EntryKind::File, prefix)) {
                found.push_back(*std::move(entry));
            }
            return static_cast<int64_t>(found.size()) < limits::MaxSearchAnswers;
        },
        bounds);
    // The entries this walk looked at come off the shared budget, so later shares get only what
    // remains; the deadline in bounds is already shared.
    bounds.maxEntries -= outcome.entries;
    return outcome.end;
}

}  // namespace

StringArray matchingSharedFiles(const Session& own, const SearchPattern& pattern) {
    StringArray found;
    if (!own.sharing) {
        return found;
    }
    // A copy: handlers running during the walk may change the table.
    const std::vector<typShare> shares = own.shares;
    const ShareWalkBounds& limit = library().shareWalkBounds;
    orv::cSearch::WalkBounds bounds{limit.maxEntries, platform::deadlineAfter(limit.maxMs)};
    for (const typShare& share : shares) {
        std::string prefix = "\\";
        // With a single share, entries start at "\" directly; with several, each starts with its
        // share's wire name, and a share whose name gives no entry is skipped.
        if (shares.size() > 1) {
            const std::optional<std::string> shareEntry =
                toWireEntry(share.shareName, platform::EntryKind::Folder);
            if (!shareEntry) {
                continue;
            }
            prefix += *shareEntry;
        }
        const orv::cSearch::WalkEnd end =
            walkMatches(share.localPath, prefix, pattern, bounds, found);
        // A Bounded or Stopped end finishes the whole search with the matches so far; any other
        // end goes on to the next share.
        if (end == orv::cSearch::WalkEnd::Bounded || end == orv::cSearch::WalkEnd::Stopped) {
            debugPrint("A file search ended at its bound with " + std::to_string(found.size()) +
                       " matches");
            break;
        }
    }
    return found;
}

void addSearchMethods(DispatchTable& table) {
    table.add("SEARCH", handleSearch);
    // The handler decodes the body itself, and only after checking the ReqID.
    table.add("SEARCHMATCH", handleSearchMatch, BodyDecoding::ByHandler);
}

}  // namespace qel
