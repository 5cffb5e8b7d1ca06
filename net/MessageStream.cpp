#include "net/MessageStream.h"

#include "core/StrCipher.h"
#include "net/Envelope.h"

#include <botan/mem_ops.h>

#include <algorithm>
#include <memory>
#include <utility>

namespace {

// The plain text of a tag takes 5 bytes, that is the first 8 Base64 characters.
constexpr std::size_t kTagChars = 8;

}  // namespace

TMessageSplitter::TMessageSplitter(std::string wrappedKey, std::chrono::milliseconds window, std::size_t cap)
    : wrappedKey_(std::move(wrappedKey)),
      expectKey_(wrappedKey_.empty()),
      window_(window),
      cap_(cap < kWrappedKeyLength ? kWrappedKeyLength : cap) {}

void TMessageSplitter::Feed(std::string_view bytes, Clock::time_point now) {
  if (bytes.empty() || ended_) return;
  lastFeed_ = now;
  // Take in at most a cap's worth at a time, so the buffer never holds much
  // more than the cap even when a caller hands over a lot at once.
  while (!bytes.empty()) {
    const std::size_t part = std::min(bytes.size(), cap_);
    buffer_.append(bytes.substr(0, part));
    bytes.remove_prefix(part);
    Scan();
    if (Pending() > cap_) {
      // One message larger than anything we accept: drop what we hold of
      // it (a whole number of 4-character groups, so that the search for
      // its end stays aligned) and the rest of it when its end is found.
      const std::size_t drop = Pending() / 4 * 4 - 4;
      start_ += drop;
      nextCandidate_ = nextCandidate_ > drop ? nextCandidate_ - drop : 4;
      discarding_ = true;
    }
    Compact();
  }
}

void TMessageSplitter::EndOfStream() { ended_ = true; }

std::vector<std::string> TMessageSplitter::Take(Clock::time_point now) {
  if (Pending() > 0 && (ended_ || now - lastFeed_ >= Window())) {
    Emit(buffer_.size());  // on a client still waiting for the key: a short key, to be rejected
    Compact();
  }
  std::vector<std::string> out(std::make_move_iterator(ready_.begin()),
                               std::make_move_iterator(ready_.end()));
  ready_.clear();
  return out;
}

std::chrono::milliseconds TMessageSplitter::Window() const {
  const std::size_t held = Pending();
  if (held % 4 != 0 || held > kLongTextChars) return std::max(window_, kLongWindow);
  return window_;
}

void TMessageSplitter::Emit(std::size_t end) {
  if (discarding_ || end - start_ > cap_) {
    discarding_ = false;
  } else {
    std::string chunk = buffer_.substr(start_, end - start_);
    if (expectKey_) {
      wrappedKey_ = chunk;
      expectKey_ = false;
    }
    ready_.push_back(std::move(chunk));
  }
  start_ = end;
  nextCandidate_ = 4;
}

void TMessageSplitter::Scan() {
  if (expectKey_) {
    if (Pending() < kWrappedKeyLength) return;
    Emit(start_ + kWrappedKeyLength);
  }
  // Set up lazily: most scans of a short message end before a test is due.
  std::unique_ptr<TStringCipher> cipher;
  while (start_ + nextCandidate_ <= buffer_.size()) {
    const std::size_t end = start_ + nextCandidate_;
    const std::size_t after = buffer_.size() - end;
    bool boundary = false;
    if (buffer_[end - 1] == '=') {
      boundary = true;
    } else if (after < kTagChars) {
      // Too little follows to tell, unless it ends in padding: then it
      // belongs to this message, as no message is shorter than a tag.
      if (after < 4 || buffer_[end + 3] != '=') break;
    } else {
      if (!cipher) {
        std::string key = UnwrapConnectionKey(wrappedKey_);
        cipher = std::make_unique<TStringCipher>(key);
        Botan::secure_scrub_memory(key.data(), key.size());
      }
      const std::string head =
          cipher->DecipherPrefix(std::string_view(buffer_).substr(end, kTagChars), kTagLength);
      boundary = StartsWithTag(head);
    }
    if (boundary)
      Emit(end);
    else
      nextCandidate_ += 4;
  }
}

void TMessageSplitter::Compact() {
  // Drop what has been handed on; done once per feed, not per message.
  if (start_ == 0) return;
  buffer_.erase(0, start_);
  start_ = 0;
  if (buffer_.capacity() > 4 * cap_) buffer_.shrink_to_fit();
}
