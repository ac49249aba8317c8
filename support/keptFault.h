// A thread's last fault as the boundary keeps it: the message, its stream and
// its kind. It lives in the thread's block (threadState.h) and, for a thread
// that could not have one, in the one read-only "out of memory" state that
// every such thread shares; so it is trivially destructible and can be built
// as a constant.
#ifndef KESINFO_KEPT_FAULT_H
#define KESINFO_KEPT_FAULT_H

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "kesinfo.h"
#include "kesinfo_internal.h"

namespace kesinfo {

// A report whose call has not returned yet; the outermost boundary gives it
// its KESINFO_KEPT_ kind (settle). Asked before that (a test driving an
// internal step, outside any call), it is a report met on the way.
constexpr int kReportPending = -1;

// The block of the messages too long for a thread's inline buffer, one per
// thread block that ever kept one (it goes with the block to the next thread
// when its thread ends), never released: every block stays reachable from
// one list (fault.cpp), so that leak checkers see it as kept. Null when the
// heap cannot give one.
struct LongMessage {
    char* text = nullptr;
    std::size_t size = 0;
    LongMessage* next = nullptr;
};
LongMessage* newLongMessage();

// The message is kept without its final line feed. Short messages live in the
// object itself, so that a fault met when the heap is exhausted is still kept
// (cut to the inline buffer if it is longer).
class KeptFault {
  public:
    constexpr KeptFault() = default;
    // A fixed message, as the shared out-of-memory state holds it.
    constexpr KeptFault(const char* text, bool lineFeed, int kind)
        : text_(text), lineFeed_(lineFeed), kind_(kind) {}

    void keep(Stream stream, const char* text, int kind = KESINFO_KEPT_FAULT) {
        kind_ = kind;
        std::size_t length = std::strlen(text);
        lineFeed_ = length > 0 && text[length - 1] == '\n';
        if (lineFeed_)
            --length;
        char* target = inline_;
        if (length >= sizeof inline_) {
            if (long_ == nullptr)
                long_ = newLongMessage();
            if (long_ != nullptr && length >= long_->size) {
                char* grown = static_cast<char*>(std::malloc(length + 1));
                if (grown != nullptr) {
                    std::free(long_->text);
                    long_->text = grown;
                    long_->size = length + 1;
                }
            }
            if (long_ != nullptr && length < long_->size)
                target = long_->text;
            else
                length = sizeof inline_ - 1;
        }
        std::memmove(target, text, length);
        target[length] = '\0';
        text_ = target;
        stream_ = stream;
    }
    // The message without its final line feed, or null.
    const char* message() const { return text_; }
    // Prints the message as it was formatted, flushing when asked to.
    void print(bool flush) const {
        std::FILE* file = stream_ == Stream::err ? stderr : stdout;
        std::fputs(text_, file);
        if (lineFeed_)
            std::fputc('\n', file);
        if (flush)
            std::fflush(file);
    }
    int kind() const {
        if (text_ == nullptr)
            return KESINFO_KEPT_NONE;
        return kind_ == kReportPending ? KESINFO_KEPT_REPORT : kind_;
    }
    // Gives a report kept on the call's way, pending until then, its kind.
    void settle(int kind) {
        if (kind_ == kReportPending)
            kind_ = kind;
    }
    void clear() {
        text_ = nullptr;
        kind_ = KESINFO_KEPT_NONE;
    }

  private:
    char inline_[512] = {};
    LongMessage* long_ = nullptr;
    const char* text_ = nullptr;
    Stream stream_ = Stream::out;
    bool lineFeed_ = false;
    int kind_ = KESINFO_KEPT_NONE;
};

} // namespace kesinfo

#endif // KESINFO_KEPT_FAULT_H
