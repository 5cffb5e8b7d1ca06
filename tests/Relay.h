// A relay for tests that sits between clients and a server, as someone on
// the network path would: it listens on a port of its own, and for every
// connector that comes it connects to the real server and carries the bytes
// between the two, all on one thread of its own. A client that connects
// again gets a fresh pair. A filter sees every read and decides what goes on
// (as it is, changed, held back, or bytes of its own); the bytes each side
// sent are logged, as a passive observer would capture them.
//
// The test thread can also play the network's faults: cut every connection
// at once, stall the path (nothing passes, nothing closes), or take the
// relay down so that nobody can connect, and bring it back on the same port.
//
// Filters for the usual attacks are below: pass everything, flip one bit of
// the next record, drop the client's announcement of the upgrade, and a man
// in the middle who runs the key agreement with each side himself. They
// keep the state of one connection: use them on a relay that carries one.
#pragma once

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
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
#include "net/MessageStream.h"
#include "net/SecureLink.h"
#include "net/Socket.h"

namespace relay {

enum class TDir { ToServer, ToClient };

class TRelay {
 public:
  // Gets what was read from the side that sends in `dir` and passes on
  // what it wants with Send(). Runs on the relay's thread.
  using Filter = std::function<void(TRelay&, TDir, std::string)>;
  using Clock = std::chrono::steady_clock;

  // `serverHost` is a numeric address or a host name.
  TRelay(std::string serverHost, std::uint16_t serverPort, Filter filter)
      : serverHost_(std::move(serverHost)), serverPort_(serverPort), filter_(std::move(filter)) {}
  TRelay(std::uint16_t serverPort, Filter filter) : TRelay("127.0.0.1", serverPort, std::move(filter)) {}
  ~TRelay() {
    Stop();
    if (wake_ >= 0) ::close(wake_);
  }
  TRelay(const TRelay&) = delete;
  TRelay& operator=(const TRelay&) = delete;

  // Listens on 127.0.0.1 and `port` (0: a port the system picks) and starts
  // the thread.
  bool Start(std::uint16_t port = 0) {
    if (wake_ < 0) wake_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wake_ < 0 || !Listen(port)) return false;
    port_ = listener_.LocalPort();
    thread_ = std::thread([this] { Run(); });
    return true;
  }
  void Stop() {
    stop_.store(true);
    Wake();
    if (thread_.joinable()) thread_.join();
  }
  std::uint16_t Port() const { return port_; }

  // ---- The network's faults, from the test thread; each has taken effect
  // when the call returns.

  // Closes both sides of every connection now carried, as a relay that is
  // killed does (each side sees the other close); it goes on listening.
  // Bytes still held by a stall are dropped with their connections.
  void Cut() {
    Control([this] { pairs_.clear(); });
  }
  // While stalled, nothing passes and nothing closes: what each side sends
  // (and a side's close) is held, in order, and goes on when the stall
  // ends. New connectors are accepted, but the server hears of them only
  // when the stall ends.
  void Stall(bool on) {
    Control([this, on] {
      stalled_ = on;
      if (!on) Flush();
    });
  }
  // While down, the relay does not listen: a connector is refused at once,
  // as by a machine whose program is gone (a killed relay is Cut() and
  // Down(true)). Connections already carried go on. Coming back, it listens
  // on the same port again; false if that port could not be had within
  // 2 s (a port the system picked may meanwhile be the local end of someone
  // else's connection: a test that needs it back picks its port itself).
  bool Down(bool on) {
    bool listening = false;
    Control([this, on, &listening] {
      if (on) {
        listener_.Close();
      } else if (!listener_.IsOpen()) {
        const auto deadline = Clock::now() + std::chrono::seconds(2);
        while (!Listen(port_) && Clock::now() < deadline)
          std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
      listening = listener_.IsOpen();
    });
    return on || listening;
  }

  // How many connectors the relay has accepted so far, and when it accepted
  // the last one.
  int Accepted() const { return accepted_.load(); }
  Clock::time_point LastAccepted() const { return Clock::time_point(Clock::duration(lastAccepted_.load())); }

  // From the filter: bytes to the side `dir` points at, on the connection
  // whose bytes the filter is given.
  void Send(TDir dir, std::string_view bytes) {
    if (!bytes.empty() && current_) current_->Side(dir).Send(bytes, 2000);
  }
  // Everything the side sending in `dir` has sent so far, over every
  // connection.
  std::string Captured(TDir dir) const {
    std::lock_guard lock(mutex_);
    return captured_[Index(dir)];
  }

  static void PassThrough(TRelay& relay, TDir dir, std::string bytes) { relay.Send(dir, bytes); }

 private:
  // One connector and the relay's connection to the server for it.
  struct TPair {
    TSocket client, server;
    bool serverConnected = false;
    // Read and not yet passed on, per direction; and whether the sending
    // side has closed (or failed) behind those bytes.
    std::string held[2];
    bool ended[2] = {false, false};
    // The socket that receives what goes in `dir`.
    TSocket& Side(TDir dir) { return dir == TDir::ToServer ? server : client; }
  };
  static int Index(TDir dir) { return dir == TDir::ToServer ? 0 : 1; }

  bool Listen(std::uint16_t port) {
    // Reusable at once, with the connections of its last life still
    // closing on the port.
    if (listener_.Create() && listener_.SetReuseAddress(true) && listener_.Bind("127.0.0.1", port) &&
        listener_.Listen(8))
      return true;
    listener_.Close();
    return false;
  }

  void Wake() {
    if (wake_ >= 0) {
      const std::uint64_t one = 1;
      [[maybe_unused]] const auto n = ::write(wake_, &one, sizeof one);
    }
  }

  // Runs `change` on the relay's thread (here, when it does not run) and
  // waits until it is done.
  void Control(std::function<void()> change) {
    if (!thread_.joinable() || stop_.load()) return change();
    std::unique_lock lock(controlMutex_);
    const std::uint64_t ticket = ++asked_;
    requests_.push_back(std::move(change));
    Wake();
    done_.wait(lock, [&] { return applied_ >= ticket; });
  }
  void ApplyControl() {
    std::unique_lock lock(controlMutex_);
    while (!requests_.empty()) {
      std::function<void()> change = std::move(requests_.front());
      requests_.erase(requests_.begin());
      lock.unlock();
      change();
      lock.lock();
      ++applied_;
    }
    done_.notify_all();
  }

  bool ConnectServer(TPair& pair) {
    if (IsNumericIPv4(serverHost_)) {
      pair.serverConnected = pair.server.Create() && pair.server.Connect(serverHost_, serverPort_, 2000);
    } else {
      const TResolveResult resolved = ResolveHost(serverHost_, serverPort_, 2000, stop_);
      for (const sockaddr_storage& address : resolved.addresses) {
        pair.serverConnected =
            pair.server.CreateFamily(address.ss_family, false) && pair.server.ConnectAddress(address, 2000);
        if (pair.serverConnected) break;
      }
    }
    return pair.serverConnected;
  }

  // Passes on what each connection holds, and ends those of which a side
  // has gone: the other side goes too, as a cut cable would show.
  void Flush() {
    for (auto it = pairs_.begin(); it != pairs_.end();) {
      TPair& pair = **it;
      bool gone = !pair.serverConnected && !ConnectServer(pair);
      for (const TDir dir : {TDir::ToServer, TDir::ToClient}) {
        std::string& held = pair.held[Index(dir)];
        if (gone || held.empty()) continue;
        current_ = &pair;
        filter_(*this, dir, std::exchange(held, {}));
        current_ = nullptr;
      }
      gone = gone || pair.ended[0] || pair.ended[1];
      it = gone ? pairs_.erase(it) : it + 1;
    }
  }

  void Run() {
    while (!stop_.load()) {
      ApplyControl();
      std::vector<pollfd> fds{{wake_, POLLIN, 0}, {listener_.Handle(), POLLIN, 0}};
      // The pair and direction each further handle reads for.
      std::vector<std::pair<TPair*, TDir>> reads;
      for (const auto& pair : pairs_) {
        if (!pair->ended[0]) {
          fds.push_back({pair->client.Handle(), POLLIN, 0});
          reads.emplace_back(pair.get(), TDir::ToServer);
        }
        if (pair->serverConnected && !pair->ended[1]) {
          fds.push_back({pair->server.Handle(), POLLIN, 0});
          reads.emplace_back(pair.get(), TDir::ToClient);
        }
      }
      if (::poll(fds.data(), fds.size(), 50) <= 0) continue;
      if (fds[0].revents != 0) {
        std::uint64_t count = 0;
        [[maybe_unused]] const auto n = ::read(wake_, &count, sizeof count);
      }
      for (std::size_t i = 0; i < reads.size(); ++i) {
        if (fds[i + 2].revents == 0) continue;
        auto [pair, dir] = reads[i];
        TSocket& from = dir == TDir::ToServer ? pair->client : pair->server;
        std::string bytes = from.ReadWaiting(1 << 16);
        if (!bytes.empty()) {
          std::lock_guard lock(mutex_);
          captured_[Index(dir)] += bytes;
        }
        pair->held[Index(dir)] += bytes;
        if (from.LastError() != 0) pair->ended[Index(dir)] = true;
      }
      auto pair = std::make_unique<TPair>();
      if (fds[1].revents != 0 && listener_.Accept(pair->client, 0)) {
        lastAccepted_.store(Clock::now().time_since_epoch().count());
        accepted_.fetch_add(1);
        pairs_.push_back(std::move(pair));
      }
      if (!stalled_) Flush();
    }
    pairs_.clear();
    listener_.Close();
    ApplyControl();
  }

  std::string serverHost_;
  std::uint16_t serverPort_;
  Filter filter_;
  TSocket listener_;
  std::uint16_t port_ = 0;
  int wake_ = -1;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  // Owned by the relay's thread (or by a change it runs).
  std::vector<std::unique_ptr<TPair>> pairs_;
  TPair* current_ = nullptr;
  bool stalled_ = false;

  std::atomic<int> accepted_{0};
  std::atomic<Clock::rep> lastAccepted_{0};
  mutable std::mutex mutex_;
  std::string captured_[2];

  std::mutex controlMutex_;
  std::condition_variable done_;
  std::vector<std::function<void()>> requests_;
  std::uint64_t asked_ = 0, applied_ = 0;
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

// Someone on the way who knows the network passphrase every copy shares
// and strips the upgrade: he gives the client a connection key of his own
// that offers nothing, and carries every envelope message across, read and
// enciphered again under the other side's key. Each side sees a peer of the
// envelope alone. Reads are taken as whole messages (as on loopback).
struct TUpgradeStripper {
  void operator()(TRelay& relay, TDir from, std::string bytes) {
    if (from == TDir::ToClient && hostKey.size() < kWrappedKeyLength) {
      const std::size_t n = std::min(kWrappedKeyLength - hostKey.size(), bytes.size());
      hostKey.append(bytes, 0, n);
      bytes.erase(0, n);
      if (hostKey.size() < kWrappedKeyLength) return;
      relay.Send(from, ownKey);
    }
    if (bytes.empty()) return;
    const std::string& inKey = from == TDir::ToClient ? hostKey : ownKey;
    const std::string& outKey = from == TDir::ToClient ? ownKey : hostKey;
    TMessageSplitter splitter(inKey);
    const auto now = std::chrono::steady_clock::now();
    splitter.Feed(bytes, now);
    splitter.EndOfStream();
    for (const std::string& chunk : splitter.Take(now)) {
      const std::string plain = DecodeMessage(inKey, chunk);
      {
        std::lock_guard lock(mutex);
        read.push_back(plain);
      }
      relay.Send(from, EncodeMessage(outKey, {}, plain));
    }
  }
  std::string hostKey;
  const std::string ownKey = WrapConnectionKey(MakeConnectionKey());
  std::mutex mutex;
  std::vector<std::string> read;  // every plain message he carried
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
      bytes.clear();
    }
    in.session->Feed(bytes);
    const bool knewIdentity = !in.session->PeerIdentity().empty();
    TOpenedRecords opened = in.session->Take();
    if (!knewIdentity && !in.session->PeerIdentity().empty()) {
      std::lock_guard lock(mutex_);
      codes_.push_back(in.session->LinkCode());
    }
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
