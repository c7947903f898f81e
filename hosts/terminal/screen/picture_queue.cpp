#include "hosts/terminal/screen/picture_queue.h"

#include "hosts/terminal/screen/sequence_cut.h"

namespace title1 {
namespace {

// How long the terminal must have kept taking no more, picture after picture, to count as a
// slow reader rather than one that took a large picture in a few gulps.
constexpr WallNs behindNs = 100'000'000;

}  // namespace

bool PictureQueue::writePending() {
    while (sent_ < picture_.size()) {
        const std::size_t count =
            terminal_.writeSome(std::string_view(picture_).substr(sent_), error_);
        if (error_ != 0) return false;
        if (count == 0) {
            fullAt_ = clock_.now();
            if (!fullSince_) fullSince_ = fullAt_;
            return true;  // the terminal takes no more for now
        }
        sent_ += count;
        written_ += count;
    }
    if (reportAsked_) {
        terminal_.reportRequested();  // written in full: an answer will come
        askedAt_ = clock_.now();
    }
    picture_.clear();
    sent_ = 0;
    reportAsked_ = false;
    return true;
}

bool PictureQueue::push() {
    if (error_ != 0) return false;
    return writePending();
}

bool PictureQueue::ready() {
    if (!push()) return false;
    if (!picture_.empty()) return false;
    if (terminal_.reportsOutstanding() == 0) {
        waitForReports_ = true;  // caught up, where reports say so
        return true;
    }
    // Not answered in time: given up, and the pictures go on.
    if (waitForReports_ && clock_.now() - askedAt_ >= reportPatienceNs) waitForReports_ = false;
    return !waitForReports_;
}

bool PictureQueue::behindUnconfirmed(WallNs now) const {
    const bool confirmed = terminal_.usesStatusReports() && terminal_.reportsOutstanding() == 0;
    return !confirmed && fullAt_ && fullSince_ && now - *fullAt_ < reportPatienceNs &&
           *fullAt_ - *fullSince_ >= behindNs;
}

bool PictureQueue::send(std::string bytes) {
    picture_ = std::move(bytes);
    sent_ = 0;
    reportAsked_ = terminal_.usesStatusReports();
    queryAt_ = picture_.size();
    if (reportAsked_) picture_ += terminal_.statusReportRequest();
    const bool pushed = push();
    // Taken whole at once: the terminal keeps up.
    if (picture_.empty()) fullSince_.reset();
    return pushed;
}

void PictureQueue::discard() {
    picture_.clear();
    sent_ = 0;
    reportAsked_ = false;
    terminal_.reportsAnswered(terminal_.reportsOutstanding());
}

bool PictureQueue::cut(int waitMs) {
    if (error_ != 0) return false;
    if (behindUnconfirmed(clock_.now())) {
        // A slow reader's backlog would hold the end for as long as it takes to read it.
        picture_.clear();
        sent_ = 0;
        reportAsked_ = false;
        terminal_.discardUnread();
        return false;
    }
    if (picture_.empty()) return true;
    std::string rest = sent_ == 0 ? std::string() : completionAfter(picture_, sent_);
    // A request begun is finished by the completion, and will be answered.
    reportAsked_ = reportAsked_ && sent_ > queryAt_;
    picture_.clear();
    sent_ = 0;
    const bool taken = terminal_.writeWithin(rest, waitMs);
    if (taken) {
        written_ += rest.size();
        if (reportAsked_) terminal_.reportRequested();
    }
    reportAsked_ = false;
    return taken;
}

}  // namespace title1
