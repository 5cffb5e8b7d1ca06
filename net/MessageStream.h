// Finds the messages in the byte stream of a connection.
//
// On the wire each message is one Base64 text written with one send, and
// nothing separates two messages, so one read may hold several messages or
// part of one. The splitter keeps what has been read and hands on every whole
// message, in order. It finds the ends by what the texts are:
//  - a message of n bytes takes 4 * ceil(n / 3) characters, so a message can
//    only end a multiple of 4 characters after its start;
//  - "=" is padding and only ever ends a message;
//  - a message deciphered on its own begins with one of the five tags, while
//    the rest of a message deciphered on its own is noise (the cipher only
//    resynchronises after 16 bytes). So a possible end is taken when the text
//    after it, deciphered on its own, begins with a tag.
// The last message of what has been read may still be incomplete; it is handed
// on once it ends in "=", once the peer has closed, or once nothing more has
// arrived for the read window. A text that cannot be whole (its length is no
// multiple of 4) or that is long (a saved game travels in many TCP segments,
// and one of them may come late) waits for the long window instead. Anything else that cannot be placed is
// handed on the same way, as it is, and is then ignored by the receiver for not starting with a tag.
//
// On a client the first 88 characters of the stream are the server's wrapped
// connection key; they come out as the first chunk and key the search from
// there on. A key that has not fully arrived by the end of the read window is
// handed on as it is, so that the receiver can reject it.
//
// What waits undivided is capped; a message that outgrows the cap is dropped
// whole, so a peer cannot make the program hold more than the cap.
//
// Pure: no sockets, no clock of its own. Times are passed in.
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class TMessageSplitter {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::size_t kDefaultCap = 64 * 1024;
  static constexpr std::chrono::milliseconds kDefaultWindow{50};
  static constexpr std::chrono::milliseconds kLongWindow{1000};
  // Held text longer than this waits for the long window.
  static constexpr std::size_t kLongTextChars = 1024;

  // `wrappedKey` empty: a client that still waits for the server's key.
  explicit TMessageSplitter(std::string wrappedKey, std::chrono::milliseconds window = kDefaultWindow,
                            std::size_t cap = kDefaultCap);

  // Adds bytes read at `now`.
  void Feed(std::string_view bytes, Clock::time_point now);
  // The peer has closed: the next Take hands on whatever is left.
  void EndOfStream();
  // The chunks that are complete at `now`, in stream order.
  std::vector<std::string> Take(Clock::time_point now);

  // Characters held back, not yet handed on.
  std::size_t Pending() const { return buffer_.size() - start_; }
  // When what is held back will be handed on by Take if nothing more
  // arrives; nothing when nothing is held back.
  std::optional<Clock::time_point> DueAt() const {
    if (Pending() == 0) return std::nullopt;
    return ended_ ? lastFeed_ : lastFeed_ + Window();
  }
  const std::string& WrappedKey() const { return wrappedKey_; }

 private:
  // How long what is held back waits for more.
  std::chrono::milliseconds Window() const;
  void Scan();
  void Emit(std::size_t end);
  void Compact();

  std::string wrappedKey_;
  bool expectKey_;
  std::chrono::milliseconds window_;
  std::size_t cap_;

  std::string buffer_;
  std::size_t start_ = 0;          // where the current message starts in buffer_
  std::size_t nextCandidate_ = 4;  // next possible end to test, counted from start_
  bool discarding_ = false;        // the current message outgrew the cap: drop it whole
  bool ended_ = false;
  Clock::time_point lastFeed_{};
  std::deque<std::string> ready_;
};
