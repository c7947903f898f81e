/*
 * Holds one picture's bytes and writes them from sent_ onwards as the terminal accepts them.
 * send() loads a picture, push() continues it, and ready() pushes first and then tells whether
 * another may come. A write error stays in error_ and makes all later sends and pushes fail.
 */
#include "hosts/terminal/tty/picture_queue.h"

#include "hosts/terminal/tty/sequence_cut.h"

namespace title1 {
namespace {

constexpr std::string_view statusReportQuery = "\x1b[5n";

}  // namespace

bool PictureQueue::writePending() {
    while (sent_ < picture_.size()) {
        const std::size_t count =
            terminal_.writeSome(std::string_view(picture_).substr(sent_), error_);
        if (error_ != 0) return false;
        if (count == 0) return true;  // the terminal takes no more for now
        sent_ += count;
        written_ += count;
    }
    if (reportAsked_) terminal_.reportRequested();  // written in full: an answer will come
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
    return picture_.empty() && terminal_.reportsOutstanding() == 0;
}

bool PictureQueue::send(std::string bytes) {
    picture_ = std::move(bytes);
    sent_ = 0;
    reportAsked_ = terminal_.usesStatusReports();
    // After a 1000-byte picture the request fills bytes 1000 to 1003: in cut(), sent_ at 1000
    // means it was not begun, 1001 that it was.
    queryAt_ = picture_.size();
    if (reportAsked_) picture_ += statusReportQuery;
    return push();
}

void PictureQueue::discard() {
    picture_.clear();
    sent_ = 0;
    reportAsked_ = false;
    // Answers still owed are written off, or ready() would go on waiting for them.
    terminal_.reportsAnswered(terminal_.reportsOutstanding());
}

bool PictureQueue::cut(int waitMs) {
    if (error_ != 0) return false;
    if (picture_.empty()) return true;
    // With nothing written yet there is no sequence to complete, so the picture is dropped whole.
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
