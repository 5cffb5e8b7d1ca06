// A relay for tests that sits between a client and a server on loopback, as
// someone on the network path would: it listens on a port of its own, and
// for the one connector that comes it connects to the real server and
// carries the bytes between the two on a thread of its own. A filter sees
// every read and decides what goes on (as it is, changed, held back, or
// bytes of its own); the bytes each side sent are logged, as a passive
// observer would capture them.
//
// Filters for the usual attacks are below: pass everything, flip one bit of
// the next record, drop the client's announcement of the upgrade, and a man
// in the middle who runs the key agreement with each side himself.
#pragma once

#include <poll.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "net/Envelope.h"
#include "net/SecureLink.h"
#include "net/Socket.h"

namespace relay {

enum class TDir { ToServer, ToClient };

class TRelay {
 public:
  // Gets what was read from the side that sends in `dir` and passes on
  // what it wants with Send(). Runs on the relay's thread.
  using Filter = std::function<void(TRelay&, TDir, std::string)>;

  TRelay(std::uint16_t serverPort, Filter filter) : serverPort_(serverPort), filter_(std::move(filter)) {}
  ~TRelay() { Stop(); }
  TRelay(const TRelay&) = delete;
  TRelay& operator=(const TRelay&) = delete;

  // Listens on a port the system picks and starts the thread.
  bool Start() {
    if (!listener_.Create() || !listener_.Bind("127.0.0.1", 0) || !listener_.Listen(1)) return false;
    port_ = listener_.LocalPort();
    thread_ = std::thread([this] { Run(); });
    return true;
  }
  void Stop() {
    stop_.store(true);
    if (thread_.joinable()) thread_.join();
  }
  std::uint16_t Port() const { return port_; }

  // From the filter: bytes to the side `dir` points at.
  void Send(TDir dir, std::string_view bytes) {
    if (!bytes.empty()) (dir == TDir::ToServer ? server_ : client_).Send(bytes, 2000);
  }
  // Everything the side sending in `dir` has sent so far.
  std::string Captured(TDir dir) const {
    std::lock_guard lock(mutex_);
    return captured_[dir == TDir::ToServer ? 0 : 1];
  }

  static void PassThrough(TRelay& relay, TDir dir, std::string bytes) { relay.Send(dir, bytes); }

 private:
  void Run() {
    while (!stop_.load() && !listener_.Accept(client_, 20)) {
    }
    listener_.Close();
    if (stop_.load() || !server_.Create() || !server_.Connect("127.0.0.1", serverPort_, 5000)) return;
    while (!stop_.load()) {
      pollfd fds[] = {{client_.Handle(), POLLIN, 0}, {server_.Handle(), POLLIN, 0}};
      if (::poll(fds, 2, 20) <= 0) continue;
      for (int i = 0; i < 2; ++i) {
        if (fds[i].revents == 0) continue;
        TSocket& from = i == 0 ? client_ : server_;
        const TDir dir = i == 0 ? TDir::ToServer : TDir::ToClient;
        std::string bytes = from.ReadWaiting(1 << 16);
        if (!bytes.empty()) {
          {
            std::lock_guard lock(mutex_);
            captured_[i] += bytes;
          }
          filter_(*this, dir, std::move(bytes));
        }
        if (from.LastError() != 0) {
          // One side went: so does the other, as a cut cable would show.
          client_.Close();
          server_.Close();
          return;
        }
      }
    }
  }

  std::uint16_t serverPort_;
  Filter filter_;
  TSocket listener_, client_, server_;
  std::uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  mutable std::mutex mutex_;
  std::string captured_[2];
};

// The records of one direction after the negotiation, one by one: the
// stream from `skip` bytes on is cut into whole records.
class TRecordCutter {
 public:
  explicit TRecordCutter(std::size_t skip) : skip_(skip) {}
  // Bytes before the records come back in `head`; every whole record in
  // `records`.
  void Feed(std::string_view bytes, std::string& head, std::vector<std::string>& records) {
    const std::size_t before = std::min(skip_, bytes.size());
    head.append(bytes.substr(0, before));
    skip_ -= before;
    buffer_.append(bytes.substr(before));
    while (buffer_.size() >= kRecordLengthBytes) {
      const std::size_t n =
          static_cast<std::uint8_t>(buffer_[0]) << 8 | static_cast<std::uint8_t>(buffer_[1]);
      if (buffer_.size() < kRecordLengthBytes + n) break;
      records.push_back(buffer_.substr(0, kRecordLengthBytes + n));
      buffer_.erase(0, kRecordLengthBytes + n);
    }
  }

 private:
  std::size_t skip_;
  std::string buffer_;
};

// Flips one bit inside the sealed part of the next whole record towards the
// side `dir` points at once `armed` is set; everything else passes as it is.
struct TBitFlipper {
  // Server to client: the key and the answer come before the records.
  // Client to server: the announcement and the reveal.
  explicit TBitFlipper(TDir towards)
      : dir(towards), cutter(towards == TDir::ToClient ? kWrappedKeyLength + 96 : 96 + 96) {}
  void operator()(TRelay& relay, TDir from, std::string bytes) {
    if (from != dir) return relay.Send(from, bytes);
    std::string head;
    std::vector<std::string> records;
    cutter.Feed(bytes, head, records);
    relay.Send(from, head);
    for (std::string& record : records) {
      if (armed.exchange(false)) {
        record[kRecordLengthBytes + 7] ^= 0x04;
        flipped.store(true);
      }
      relay.Send(from, record);
    }
  }
  TDir dir;
  TRecordCutter cutter;
  std::atomic<bool> armed{false};
  std::atomic<bool> flipped{false};
};

// Drops the client's announcement (its first 96 characters), so that the
// server never hears of the upgrade; the rest passes.
struct TAnnouncementDropper {
  void operator()(TRelay& relay, TDir from, std::string bytes) {
    if (from == TDir::ToServer && dropped.load() < 96) {
      const std::size_t n = std::min<std::size_t>(96 - dropped.load(), bytes.size());
      dropped += n;
      bytes.erase(0, n);
    }
    relay.Send(from, bytes);
  }
  std::atomic<std::size_t> dropped{0};
};

// A filter object shared with the relay, so that it lives as long as the
// relay's thread may call it, whatever the test does.
template <typename F>
TRelay::Filter Shared(std::shared_ptr<F> filter) {
  return [filter](TRelay& relay, TDir dir, std::string bytes) { (*filter)(relay, dir, std::move(bytes)); };
}

// A man in the middle: he plays the server to the client and the client to
// the server, each with a key agreement of his own, and reads and reseals
// every message. Both sides see a secure link, but with codes of his
// agreements, which differ.
class TManInTheMiddle {
 public:
  void operator()(TRelay& relay, TDir from, std::string bytes) {
    const auto now = std::chrono::steady_clock::now();
    if (from == TDir::ToClient && key_.size() < kWrappedKeyLength) {
      const std::size_t n = std::min(kWrappedKeyLength - key_.size(), bytes.size());
      key_.append(bytes, 0, n);
      relay.Send(from, bytes.substr(0, n));
      bytes.erase(0, n);
      if (key_.size() < kWrappedKeyLength) return;
      // The key is wrapped under the passphrase every copy shares: he
      // passes it on and speaks to each side under it.
      toClient_ = std::make_unique<TLinkNegotiation>(TLinkRole::Host, key_, now);
      toServer_ = std::make_unique<TLinkNegotiation>(TLinkRole::Joiner, key_, now, std::chrono::seconds(5));
      for (const std::string& m : toServer_->TakeOutgoing()) relay.Send(TDir::ToServer, m);
    }
    if (!toClient_) return;
    const bool fromClient = from == TDir::ToServer;
    TSide& in = fromClient ? client_ : server_;
    TSide& out = fromClient ? server_ : client_;
    TLinkNegotiation& negotiation = fromClient ? *toClient_ : *toServer_;
    if (!in.session) {
      negotiation.Feed(bytes, now);
      // His answer goes back to the client, his reveal on to the server.
      for (const std::string& m : negotiation.TakeOutgoing())
        relay.Send(fromClient ? TDir::ToClient : TDir::ToServer, m);
      if (negotiation.State() != TNegotiationState::Secure) return;
      in.session = negotiation.TakeSession();
      std::lock_guard lock(mutex_);
      codes_.push_back(in.session->LinkCode());
      bytes.clear();
    }
    in.session->Feed(bytes);
    TOpenedRecords opened = in.session->Take();
    for (std::string& m : opened.messages) {
      {
        std::lock_guard lock(mutex_);
        read_.push_back(m);
      }
      out.pending.push_back(std::move(m));
    }
    Forward(relay, out, fromClient ? TDir::ToServer : TDir::ToClient);
    Forward(relay, in, fromClient ? TDir::ToClient : TDir::ToServer);
  }

  // What he read, in order, and the codes of his two agreements.
  std::vector<std::string> Read() const {
    std::lock_guard lock(mutex_);
    return read_;
  }
  std::vector<std::string> Codes() const {
    std::lock_guard lock(mutex_);
    return codes_;
  }

 private:
  struct TSide {
    std::unique_ptr<TSecureSession> session;
    std::vector<std::string> pending;  // read from the other side, not yet resealed
  };
  static void Forward(TRelay& relay, TSide& side, TDir dir) {
    if (!side.session) return;
    for (const std::string& m : std::exchange(side.pending, {}))
      relay.Send(dir, side.session->SealMessage(m));
  }

  mutable std::mutex mutex_;
  std::vector<std::string> read_;
  std::vector<std::string> codes_;
  std::string key_;
  std::unique_ptr<TLinkNegotiation> toClient_, toServer_;
  TSide client_, server_;
};

}  // namespace relay
